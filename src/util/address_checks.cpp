/*
 * Validates address text with plain character checks and no resolver. Dotted IPv4 addresses and
 * DNS host names are split at dots by one helper that stops at the first bad piece. An address
 * that passes is then packed into a 32-bit number and tested against fixed prefixes, both for
 * single addresses and for route entries, and each NumberOfDotted call relies on IsDottedIpv4
 * having passed first.
 */
#include "util/address_checks.h"

#include <cstddef>
#include <cstdint>

#include "util/split.h"

namespace tarvo {

namespace {

constexpr std::size_t kMaxHostNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxOctetDigits = 3;
constexpr int kMaxOctet = 255;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Every piece between dots, empty ones included.
template <typename Visit>
bool EveryDottedPart(std::string_view text, std::size_t& count, Visit visit) {
  count = 0;
  for (;;) {
    std::size_t dot = text.find('.');
    ++count;
    // The visitor is told whether this is the last piece. A trailing dot yields an empty last
    // piece, so "a.b." fails in both callers.
    if (!visit(text.substr(0, dot), dot == std::string_view::npos)) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

bool IsDottedIpv4(std::string_view text) {
  std::size_t parts = 0;
  bool ok = EveryDottedPart(text, parts, [](std::string_view part, bool) {
    if (!AllDigits(part) || part.size() > kMaxOctetDigits) return false;
    // "0" passes but "00" and "010" do not; at most three digits keeps the value at or below 999,
    // so the int cannot overflow.
    if (part.size() > 1 && part.front() == '0') return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    return value <= kMaxOctet;
  });
  return ok && parts == 4;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > kMaxHostNameLength) return false;
  std::size_t labels = 0;
  return EveryDottedPart(text, labels, [](std::string_view label, bool last) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-') return false;
    return !(last && AllDigits(label));
  });
}

}  // namespace tarvo

namespace tarvo {

namespace {

// The four octets of a dotted address, as one number in dotted order (1.2.3.4 -> 0x01020304).
uint32_t NumberOfDotted(std::string_view text) {
  uint32_t number = 0, octet = 0;
  for (char c : text) {
    if (c == '.') {
      number = number << 8 | octet;
      octet = 0;
    } else {
      octet = octet * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  return number << 8 | octet;
}

bool Within(uint32_t address, uint32_t network, int prefix) {
  // A shift by 32 is undefined for a 32-bit value, so prefix 0 gets an empty mask directly; prefix
  // 8 gives 0xFF000000.
  uint32_t mask = prefix == 0 ? 0 : ~0u << (32 - prefix);
  return (address & mask) == network;
}

bool IsThisNetwork(uint32_t a) {
  return Within(a, 0x00000000u, 8);
}
bool IsLoopback(uint32_t a) {
  return Within(a, 0x7F000000u, 8);
}
bool IsLinkLocal(uint32_t a) {
  return Within(a, 0xA9FE0000u, 16);
}
bool IsMulticastOrReserved(uint32_t a) {
  return Within(a, 0xE0000000u, 3);
}

}  // namespace

bool IsUnicastIpv4(std::string_view text) {
  if (!IsDottedIpv4(text)) return false;
  uint32_t a = NumberOfDotted(text);
  return !IsThisNetwork(a) && !IsLoopback(a) && !IsMulticastOrReserved(a);
}

bool IsLoopbackIpv4(std::string_view text) {
  return IsDottedIpv4(text) && IsLoopback(NumberOfDotted(text));
}

RouteEntryFault CheckRouteEntry(std::string_view destination, std::string_view mask) {
  if (!IsDottedIpv4(destination)) return RouteEntryFault::NotAnAddress;
  if (!IsDottedIpv4(mask)) return RouteEntryFault::NotAMask;
  uint32_t bits = NumberOfDotted(mask);
  if (bits != 0 && (~bits & (~bits + 1)) != 0) return RouteEntryFault::NotAMask;  // holes
  if (bits == 0) return RouteEntryFault::DefaultRoute;
  uint32_t d = NumberOfDotted(destination);
  if ((d & ~bits) != 0) return RouteEntryFault::HostBits;
  if (IsThisNetwork(d)) return RouteEntryFault::ThisNetwork;
  if (IsLoopback(d)) return RouteEntryFault::Loopback;
  if (IsLinkLocal(d)) return RouteEntryFault::LinkLocal;
  if (IsMulticastOrReserved(d)) return RouteEntryFault::Multicast;
  return RouteEntryFault::None;
}

}  // namespace tarvo
