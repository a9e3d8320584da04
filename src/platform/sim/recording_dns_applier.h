#pragma once
// DnsApplier that records what it was asked to apply, for tests and the demo.
#include <string>
#include <vector>

#include "platform/dns_applier.h"

namespace tarvo {

class RecordingDnsApplier : public DnsApplier {
 public:
  struct Call {
    std::string interface_name;
    std::vector<std::string> servers;
    bool operator==(const Call&) const = default;
  };

  DnsApplyResult Apply(const std::string& interface_name,
                       const std::vector<std::string>& servers) override {
    calls.push_back({interface_name, servers});
    return result;
  }

  std::vector<Call> calls;
  DnsApplyResult result = DnsApplyResult::Applied;
};

}  // namespace tarvo
