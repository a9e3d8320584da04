/*
 * Checks the values a firewall table would be built from: interface names by length and character
 * set, and a rule set's addresses and tunnel names, reporting the first value refused.
 */
#include "platform/firewall.h"

#include <cstdint>

#include "util/address_checks.h"

namespace tarvo {

namespace {
constexpr std::size_t kMaxInterfaceName = 15;
}  // namespace

bool IsSafeInterfaceName(std::string_view name) {
  // Rejects empty names, names over 15 characters and a leading "-"; for example "ppp0" passes,
  // while "-ppp0" and a 16-character name do not.
  if (name.empty() || name.size() > kMaxInterfaceName || name.front() == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '@' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Addresses are checked before tunnel names, so when both are bad the address is the one reported.
std::string RefusedFirewallValue(const FirewallRules& rules) {
  for (const std::string& address : rules.allowed_ipv4)
    if (!IsUnicastIpv4(address))
      return "allowed address \"" + address + "\" is not a unicast IPv4 address";
  for (const std::string& name : rules.tunnels)
    if (!IsSafeInterfaceName(name)) return "tunnel interface \"" + name + "\" is not a valid name";
  return {};
}

}  // namespace tarvo
