#pragma once
#include <string>
#include <string_view>

namespace tarvo {

// 32 lowercase hexadecimal digits of the MD5 digest of the UTF-8 bytes of `text`.
std::string Md5Hex(std::string_view text);

}  // namespace tarvo
