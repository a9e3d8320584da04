#include <windows.h>

#include "util/text.h"
#include "util/unicode.h"
#include "util/windows/wide_text.h"

namespace tarvo {

// Windows has no full case folding; lower case of the invariant locale is its nearest form for
// comparisons that ignore letter case.
std::string FoldCase(std::string_view utf8) {
  const std::wstring wide = WideOfUtf8(SanitizeUtf8(utf8));
  if (wide.empty()) return {};
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                   static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  std::wstring lower(static_cast<std::size_t>(length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                lower.data(), length, nullptr, nullptr, 0);
  return Utf8OfWide(lower);
}

}  // namespace tarvo
