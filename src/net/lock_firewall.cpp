/*
 * Holds the lock's state (engaged, allowed hosts, tunnel, all-traffic) and after each change
 * derives the whole rule set from it, installing that set or removing the table when none is
 * needed. Engage and TunnelUp check their input first and put the earlier state back when the
 * install fails, so a failed call leaves the fields as they were. TunnelDown, Release and Remove
 * clear their state whatever the firewall answers.
 */
#include "net/lock_firewall.h"

#include "protocol/texts.h"

namespace tarvo {

// A table is needed when the lock holds or a tunnel carries all traffic. Example: lock off, tunnel
// ppp0 with all_traffic true gives tunnels {ppp0}, no allowed hosts, hold_ipv4 false, hold_ipv6
// true.
std::optional<FirewallRules> LockFirewall::WantedRules() const {
  const bool ipv6_guard = tunnel_ && all_traffic_;
  if (!engaged_ && !ipv6_guard) return std::nullopt;
  FirewallRules rules;
  if (tunnel_) rules.tunnels = {*tunnel_};
  if (engaged_) rules.allowed_ipv4 = allowed_hosts_;
  rules.hold_ipv4 = engaged_;
  rules.hold_ipv6 = true;
  return rules;
}

FirewallResult LockFirewall::Put() {
  std::optional<FirewallRules> rules = WantedRules();
  return rules ? firewall_.Install(*rules) : firewall_.Remove();
}

FirewallResult LockFirewall::Engage(const std::vector<std::string>& allowed_hosts) {
  // Every address is checked before any field changes, so one bad host leaves both the state and
  // the table untouched.
  for (const std::string& host : allowed_hosts)
    if (!IsUnicastIpv4(host))
      return FirewallResult::Failure("network lock not engaged: \"" + host +
                                     "\" is not a unicast IPv4 address");
  const bool was_engaged = engaged_;
  // The old hosts are moved aside so they can be put back if the new table cannot be installed.
  std::vector<std::string> earlier = std::move(allowed_hosts_);
  engaged_ = true;
  allowed_hosts_ = allowed_hosts;
  FirewallResult result = Put();
  if (!result.ok) {
    engaged_ = was_engaged;
    allowed_hosts_ = std::move(earlier);
  }
  return result;
}

FirewallResult LockFirewall::TunnelUp(const std::string& tunnel, bool all_traffic) {
  if (!firewall_.IsTunnelName(tunnel))
    return FirewallResult::Failure("tunnel \"" + tunnel + "\" is not a valid interface name");
  std::optional<std::string> earlier_tunnel = tunnel_;
  const bool earlier_all_traffic = all_traffic_;
  tunnel_ = tunnel;
  all_traffic_ = all_traffic;
  FirewallResult result = Put();
  if (!result.ok) {
    tunnel_ = earlier_tunnel;
    all_traffic_ = earlier_all_traffic;
  }
  return result;
}

FirewallResult LockFirewall::TunnelDown() {
  tunnel_.reset();
  all_traffic_ = false;
  return Put();
}

FirewallResult LockFirewall::Release() {
  engaged_ = false;
  allowed_hosts_.clear();
  return Put();
}

// Every field is cleared first, so a later Put computes no table as well.
FirewallResult LockFirewall::Remove() {
  engaged_ = false;
  allowed_hosts_.clear();
  tunnel_.reset();
  all_traffic_ = false;
  return firewall_.Remove();
}

std::string LockFirewallNote(int langMode, const std::string& why) {
  return PickText(langMode, "Network lock: the firewall is not in place (",
                  "本地锁定：防火墙未能生效（") +
         why + PickText(langMode, ")", "）");
}

FirewallResult RemoveLeftoverFirewall(Firewall& firewall) {
  return firewall.Remove();
}

}  // namespace tarvo
