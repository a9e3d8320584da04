/*
 * Reads a preference interval leniently: surrounding blanks are trimmed before the text is parsed
 * as a 32-bit integer.
 */
#include "session/session.h"

#include "util/text.h"

namespace tarvo {

std::optional<int> IntervalSeconds(std::string_view text) {
  return ParseInt32(Trim(std::string(text)));
}

}  // namespace tarvo
