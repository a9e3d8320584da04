#pragma once
// The network lock's firewall table for a front end that runs as the user: tarvo-helper puts it
// in place. A table that holds IPv4 becomes the helper's Lock for the line server and the
// service hosts (the helper also sets the default routes aside and keeps a route to the server);
// a table without it releases the lock. The helper opens the table to a link it dialled, and
// keeps IPv6 to an all-traffic link, as it follows the link itself.
#include <optional>
#include <string>
#include <vector>

#include "platform/firewall.h"

namespace tarvo {

class HelperConnection;

class HelperFirewall : public Firewall {
 public:
  explicit HelperFirewall(HelperConnection& helper) : helper_(helper) {}

  FirewallResult Install(const FirewallRules& rules) override;
  FirewallResult Remove() override;
  bool Installed() override { return locked_.has_value(); }

 private:
  HelperConnection& helper_;
  std::optional<std::vector<std::string>> locked_;  // the hosts the helper's lock lets through
};

}  // namespace tarvo
