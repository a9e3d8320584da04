#pragma once
// DnsApplier for Linux: through systemd-resolved (`resolvectl dns IFACE ADDR...`, `resolvectl
// revert IFACE` for an empty list) when resolved runs, else through resolvconf (`resolvconf -a
// IFACE.tarvo` with "nameserver ADDR" lines on its input, `resolvconf -d IFACE.tarvo` for an
// empty list) when it is installed, else nothing: /etc/resolv.conf is never written directly.
// Tools are run without a shell, with validated arguments only, and are stopped when they do not
// finish in time.
#include <chrono>
#include <string>
#include <vector>

#include "platform/dns_applier.h"

namespace tarvo {

struct ResolverTools {
  std::string resolvectl;  // path of resolvectl; empty: looked up in the system folders
  std::string resolvconf;  // path of resolvconf; empty: looked up likewise
  std::string resolved_runtime_dir = "/run/systemd/resolve";  // exists while resolved runs
  std::chrono::milliseconds time_limit{10000};
};

class ResolverDnsApplier : public DnsApplier {
 public:
  explicit ResolverDnsApplier(ResolverTools tools = {});
  DnsApplyResult Apply(const std::string& interface_name,
                       const std::vector<std::string>& servers) override;

  // Suffix of the resolvconf record the client owns for an interface.
  static constexpr const char* kResolvconfRecordSuffix = ".tarvo";

 private:
  ResolverTools tools_;
};

}  // namespace tarvo
