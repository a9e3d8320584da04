#pragma once
// The Base64 variant of the service's scrambling scheme. Text here is a byte string: each
// char carries one byte value (0-255).
#include <string>
#include <string_view>

namespace tarvo {

// Standard alphabet. At most two trailing "=" are dropped; complete groups of four give three
// bytes; two leftover characters give one byte, three give two, a single one is ignored.
// A character outside the alphabet counts as the value 0 (the service never sends one).
std::string Base64Decode(std::string_view text);

// Standard alphabet; with `pad` false no "=" is written (Base64Decode accepts both forms).
std::string Base64Encode(std::string_view bytes, bool pad = true);

}  // namespace tarvo
