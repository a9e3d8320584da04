/*
 * Turns the Firewall interface into the helper's Lock and Unlock calls. locked_ remembers the host
 * list last locked, so installing the same hosts again makes no call.
 */
#include "platform/helper_client/helper_firewall.h"

#include "platform/helper_client/helper_connection.h"

namespace tarvo {

FirewallResult HelperFirewall::Install(const FirewallRules& rules) {
  if (std::string refused = RefusedFirewallValue(rules); !refused.empty())
    return FirewallResult::Failure(refused);
  try {
    // hold_ipv6 and tunnels are checked but not sent; without hold_ipv4, an install is a removal.
    if (!rules.hold_ipv4) return Remove();
    if (rules.allowed_ipv4.empty())
      return FirewallResult::Failure("the lock names no line server to let through");
    // Only an equal list in the same order skips the call; the same hosts in a different order
    // call Lock again.
    if (locked_ == rules.allowed_ipv4) return {};
    // The first host is the line server; the others are the service's.
    helper_.Lock(
        rules.allowed_ipv4.front(),
        std::vector<std::string>(rules.allowed_ipv4.begin() + 1, rules.allowed_ipv4.end()));
    locked_ = rules.allowed_ipv4;
    return {};
  } catch (const HelperCallError& error) {
    return FirewallResult::Failure(error.what());
  }
}

FirewallResult HelperFirewall::Remove() {
  // With no lock made here, Remove does nothing and succeeds.
  if (!locked_) return {};
  try {
    helper_.Unlock();
    // locked_ is cleared only after Unlock succeeds, so a failed Unlock leaves Installed() true.
    locked_.reset();
    return {};
  } catch (const HelperCallError& error) {
    return FirewallResult::Failure(error.what());
  }
}

}  // namespace tarvo
