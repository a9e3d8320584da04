/*
 * Folds the letter case of UTF-8 with ICU's default full folding after SanitizeUtf8 repairs
 * invalid bytes; the length may change, as ß becomes ss.
 */
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "util/text.h"
#include "util/unicode.h"

namespace tarvo {

std::string FoldCase(std::string_view utf8) {
  const std::string valid = SanitizeUtf8(utf8);
  std::string folded;
  icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())))
      .foldCase(U_FOLD_CASE_DEFAULT)
      .toUTF8String(folded);
  return folded;
}

}  // namespace tarvo
