#pragma once
// UTF-8 and the UTF-16 of the Windows API, both ways. Ill-formed UTF-8 reads as U+FFFD.
#include <string>
#include <string_view>

namespace tarvo {

std::wstring WideOfUtf8(std::string_view utf8);
std::string Utf8OfWide(std::wstring_view wide);

}  // namespace tarvo
