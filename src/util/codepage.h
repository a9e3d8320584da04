#pragma once
// Conversion between the service's code page (GBK in its Chinese deployment) and UTF-8.
#include <string>
#include <string_view>

namespace tarvo {

// Bytes invalid in the code page become U+FFFD; an unknown code page name raises
// std::invalid_argument. "UTF-8" passes the text through (invalid bytes replaced).
std::string DecodeCodePage(std::string_view bytes, const std::string& codePage);
// Characters the code page cannot hold become its substitution character.
std::string EncodeCodePage(std::string_view utf8, const std::string& codePage);
// Whether the system knows the code page name (ICU on Linux; on Windows the names of its code
// pages the deployments use).
bool IsKnownCodePage(const std::string& codePage);

}  // namespace tarvo
