#pragma once
// The network lock's firewall side, beside its route steps: while the lock holds and no tunnel
// is up, nothing leaves the machine by any link, on either IP family, except to the line server
// and the service hosts, DHCP and the IPv6 link's own housekeeping; a DHCP client or a router
// advertisement that brings a default route back changes nothing. With a tunnel up it carries
// everything. In all-traffic mode IPv6 leaves through the tunnel or not at all, lock or not.
//
// Each call puts the whole table in place for the new state in one step, or removes it when
// nothing is to be held. A call that fails leaves the earlier table (or none) and says why.
#include <optional>
#include <string>
#include <vector>

#include "platform/firewall.h"

namespace tarvo {

class LockFirewall {
 public:
  explicit LockFirewall(Firewall& firewall) : firewall_(firewall) {}

  // Lock at connect, before the dial: only `allowed_hosts` (the line server about to be dialled,
  // BypassIp, the check and account hosts: unicast IPv4 addresses) are reachable by the
  // machine's own links. Engaging again replaces the hosts (a new line). A refused address
  // changes nothing and is named in the result.
  FirewallResult Engage(const std::vector<std::string>& allowed_hosts);
  // The link came up on `tunnel`: everything may leave through it. `all_traffic`: the tunnel
  // carries all traffic, so IPv6 leaves only through it (also when the lock is off).
  FirewallResult TunnelUp(const std::string& tunnel, bool all_traffic);
  // The link ended (disconnect, failed dial, dropped link): back to the lock alone, or no table
  // when the lock is off.
  FirewallResult TunnelDown();
  // The lock is turned off at connect: the lock's part goes (an all-traffic tunnel's IPv6 guard
  // stays while its tunnel is up).
  FirewallResult Release();
  // Exit: the table goes whatever the state.
  FirewallResult Remove();

  bool engaged() const { return engaged_; }
  // The rules the current state needs; nullopt when no table is needed.
  std::optional<FirewallRules> WantedRules() const;

 private:
  FirewallResult Put();

  Firewall& firewall_;
  bool engaged_ = false;
  std::vector<std::string> allowed_hosts_;
  std::optional<std::string> tunnel_;
  bool all_traffic_ = false;
};

// The status bar's note when the table the lock or an all-traffic link needs could not be put in
// place; `why` is the firewall's own account.
std::string LockFirewallNote(int langMode, const std::string& why);

// Restore: deletes a table a previous run left (after a crash or kill); done when there is none.
FirewallResult RemoveLeftoverFirewall(Firewall& firewall);

}  // namespace tarvo
