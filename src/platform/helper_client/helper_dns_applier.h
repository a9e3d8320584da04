#pragma once
// Name servers for a front end that runs as the user: tarvo-helper sets them on the link that
// carries (or carried, before the client set it aside) the machine's default route, keeps the
// record of what was there, and puts it back when asked or when this client leaves the bus. The
// interface a caller names is the same link as the helper finds it.
#include "platform/dns_applier.h"
#include "platform/linux/resolver_dns_applier.h"

namespace tarvo {

class HelperConnection;

class HelperDnsApplier : public DnsApplier {
 public:
  explicit HelperDnsApplier(HelperConnection& helper) : helper_(helper) {}

  // How this machine manages name servers (the helper goes the same way); reading it needs no
  // privilege.
  DnsMechanism Mechanism() override { return resolver_.Mechanism(); }
  // The helper keeps the real record; this one names the link only.
  std::optional<DnsUndo> Capture(DnsMechanism mechanism,
                                 const std::string& interface_name) override;
  DnsApplyResult Apply(DnsMechanism mechanism, const std::string& interface_name,
                       const std::vector<std::string>& servers) override;
  // The helper puts back what the link had.
  DnsApplyResult Undo(const DnsUndo& undo) override;

 private:
  HelperConnection& helper_;
  ResolverDnsApplier resolver_;
};

}  // namespace tarvo
