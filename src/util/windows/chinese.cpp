/*
 * Converts simplified Chinese to traditional with LCMapStringW. It measures the output length
 * first, then fills a buffer of exactly that size.
 */
#include "util/chinese.h"

#include <windows.h>

#include "util/text.h"
#include "util/windows/wide_text.h"

namespace tarvo {

// The system's own simplified-to-traditional mapping, character by character.
std::string ToTraditional(std::string_view text) {
  const std::wstring wide = WideOfUtf8(SanitizeUtf8(text));
  if (wide.empty()) return std::string(text);
  const LCID chinese = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
  const int length = LCMapStringW(chinese, LCMAP_TRADITIONAL_CHINESE, wide.data(),
                                  static_cast<int>(wide.size()), nullptr, 0);
  // When the mapping fails, the caller gets the original input back, not the sanitized text.
  if (length <= 0) return std::string(text);
  std::wstring mapped(static_cast<std::size_t>(length), L'\0');
  LCMapStringW(chinese, LCMAP_TRADITIONAL_CHINESE, wide.data(), static_cast<int>(wide.size()),
               mapped.data(), length);
  return Utf8OfWide(mapped);
}

}  // namespace tarvo
