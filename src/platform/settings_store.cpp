/*
 * Strips every leading and trailing backslash. An empty key, or one of backslashes only, becomes
 * empty.
 */
#include "platform/settings_store.h"

namespace tarvo {

std::string NormalizeKeyPath(const std::string& key) {
  std::size_t begin = key.find_first_not_of('\\');
  if (begin == std::string::npos) return {};
  std::size_t end = key.find_last_not_of('\\');
  return key.substr(begin, end - begin + 1);
}

}  // namespace tarvo
