#pragma once
// The client's own firewall table: what may leave the machine by a link other than the VPN
// tunnel while the network lock holds, and IPv6 kept to the tunnel in all-traffic mode. One
// table, named after the client, holds all of it; its presence is itself the record of what to
// remove, so a restore after a crash deletes it by name.
#include <string>
#include <string_view>
#include <vector>

#include "util/address_checks.h"  // IsUnicastIpv4: the host addresses the table may let through

namespace tarvo {

// What the table lets out, of the machine's own packets and of those it forwards (containers,
// virtual machines). A packet leaving by the loopback or one of `tunnels` always passes.
// Any other packet passes unless its family is held:
// - IPv4 held: only to `allowed_ipv4` (the line server, the service hosts) and DHCP;
// - IPv6 held: only neighbour discovery, router solicitation, multicast listener reports and
//   DHCPv6 (the link's own housekeeping); nothing reaches any other IPv6 host.
struct FirewallRules {
  std::vector<std::string> allowed_ipv4;  // unicast dotted IPv4 addresses
  std::vector<std::string> tunnels;       // interface names
  bool hold_ipv4 = false;
  bool hold_ipv6 = false;
  bool operator==(const FirewallRules&) const = default;
};

struct FirewallResult {
  bool ok = true;
  std::string error;  // what was refused or failed, naming the value
  static FirewallResult Failure(std::string error) { return {false, std::move(error)}; }
};

// An interface name that may go into a rule or to a resolver tool: 1 to 15 characters of
// [A-Za-z0-9._@+-], not starting with "-".
bool IsSafeInterfaceName(std::string_view name);

class Firewall {
 public:
  virtual ~Firewall() = default;
  // Puts the table in place with exactly `rules`, replacing any earlier one in one step (no
  // moment without the table while it is replaced). Nothing changes when a value is refused.
  virtual FirewallResult Install(const FirewallRules& rules) = 0;
  // Deletes the table; done, and not an error, when there is none.
  virtual FirewallResult Remove() = 0;
  // Whether the table is in place.
  virtual bool Installed() = 0;
  // Whether `name` is a tunnel interface name this backend takes (the system's own rule).
  virtual bool IsTunnelName(std::string_view name) const { return IsSafeInterfaceName(name); }
};

// The first value of `rules` that is not safe to put in a table, described; empty when all are.
std::string RefusedFirewallValue(const FirewallRules& rules);

}  // namespace tarvo
