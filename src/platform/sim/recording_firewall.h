#pragma once
// Firewall that keeps the table in memory and records every call, for tests and the demo.
#include <optional>
#include <string>
#include <vector>

#include "platform/firewall.h"

namespace tarvo {

class RecordingFirewall : public Firewall {
 public:
  FirewallResult Install(const FirewallRules& rules) override {
    calls.push_back("install");
    if (std::string refused = RefusedFirewallValue(rules); !refused.empty())
      return FirewallResult::Failure(refused);
    if (fail) return FirewallResult::Failure("simulated failure");
    table = rules;
    return {};
  }
  FirewallResult Remove() override {
    calls.push_back("remove");
    if (fail) return FirewallResult::Failure("simulated failure");
    table.reset();
    return {};
  }
  bool Installed() override { return table.has_value(); }

  std::optional<FirewallRules> table;  // the table in place, if any
  std::vector<std::string> calls;
  bool fail = false;  // every change fails and leaves the table as it was
};

}  // namespace tarvo
