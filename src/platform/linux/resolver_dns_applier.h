#pragma once
// DnsApplier for Linux, through the first of these the machine has:
// - systemd-resolved, when it holds its name on the bus: the link's servers over its D-Bus API
//   (SetLinkDNS; what the link had is read from its DNS property and set again by Undo, or the
//   link reverted when it had none of its own);
// - resolvconf, when it is installed: a record of the client's own per link (`resolvconf -a
//   IFACE.tarvo` with "nameserver ADDR" lines on its input), deleted by Undo (`resolvconf -d`);
// - /etc/resolv.conf itself when its folder is writable: replaced atomically, its text (or the
//   symbolic link it was) kept in the record and put back by Undo.
// Tools run without a shell, with checked arguments only, and are stopped when they do not
// finish in time.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dns_applier.h"

namespace tarvo {

struct ResolverTools {
  std::string bus_address;  // the bus resolved is on; empty: the system bus
  std::string resolvconf;   // path of resolvconf; empty: looked up in the system folders
  std::filesystem::path resolv_conf = "/etc/resolv.conf";
  std::chrono::milliseconds time_limit{10000};
};

class ResolverDnsApplier : public DnsApplier {
 public:
  explicit ResolverDnsApplier(ResolverTools tools = {});

  DnsMechanism Mechanism() override;
  std::optional<DnsUndo> Capture(DnsMechanism mechanism,
                                 const std::string& interface_name) override;
  DnsApplyResult Apply(DnsMechanism mechanism, const std::string& interface_name,
                       const std::vector<std::string>& servers) override;
  DnsApplyResult Undo(const DnsUndo& undo) override;

  // Suffix of the resolvconf record the client owns for an interface.
  static constexpr const char* kResolvconfRecordSuffix = ".tarvo";

 private:
  ResolverTools tools_;
};

}  // namespace tarvo
