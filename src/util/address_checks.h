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

namespace tarvo {

// A dotted IPv4 address a host route may lead to: not in 0.0.0.0/8, loopback (127.0.0.0/8),
// multicast (224.0.0.0/4), or the reserved and broadcast block (240.0.0.0/4).
bool IsUnicastIpv4(std::string_view text);
// A dotted IPv4 address of 127.0.0.0/8: it never leaves the machine and needs no route.
bool IsLoopbackIpv4(std::string_view text);

// Why a (destination, mask) pair cannot become a route through the tunnel; None when it can.
enum class RouteEntryFault {
  None,
  NotAnAddress,  // the destination is not a dotted IPv4 address
  NotAMask,      // the mask is not a dotted address with contiguous ones
  HostBits,      // the destination has bits set outside its mask
  DefaultRoute,  // prefix length 0: the whole Internet
  Loopback,      // 127.0.0.0/8
  LinkLocal,     // 169.254.0.0/16
  Multicast,     // 224.0.0.0/4 and above (reserved, broadcast)
  ThisNetwork,   // 0.0.0.0/8
};
RouteEntryFault CheckRouteEntry(std::string_view destination, std::string_view mask);

}  // namespace tarvo
