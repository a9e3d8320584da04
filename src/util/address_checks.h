#pragma once
// Checks for addresses that come from outside (the service, a settings file) before they reach a
// file, a command line, a route or a resolver.
#include <string_view>

namespace tarvo {

// Four decimal numbers 0..255 separated by dots, without leading zeros or anything else.
bool IsDottedIpv4(std::string_view text);
// A DNS host name: labels of [A-Za-z0-9-] (no hyphen at either end) joined by dots, at most 253
// characters, the last label not all digits (the resolver would read it as an address).
bool IsHostName(std::string_view text);

}  // namespace tarvo
