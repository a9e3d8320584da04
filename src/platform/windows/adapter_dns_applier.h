#pragma once
// Name servers on Windows: an adapter's own NameServer value among its TCP/IP settings,
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{GUID}
// written as dotted addresses joined by commas. Capture keeps the value as it was (or that there
// was none); Undo writes it back exactly, or deletes the value the client added. An adapter is
// named by its GUID in braces; an adapter without a key is never given one.
#include <string>

#include "platform/dns_applier.h"

namespace tarvo {

// Where Windows keeps the adapters' TCP/IP settings, under HKEY_LOCAL_MACHINE.
inline constexpr char kTcpipAdaptersKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

class AdapterDnsApplier : public DnsApplier {
 public:
  // `adaptersKey`: the key under HKEY_LOCAL_MACHINE that holds one key per adapter (the tests
  // use one of their own).
  explicit AdapterDnsApplier(std::string adaptersKey = kTcpipAdaptersKey)
      : adaptersKey_(std::move(adaptersKey)) {}

  DnsMechanism Mechanism() override { return DnsMechanism::AdapterNameServer; }
  // Nothing when the adapter has no key, or a NameServer value that is not a text of dotted
  // IPv4 addresses (then no change is made).
  std::optional<DnsUndo> Capture(DnsMechanism mechanism,
                                 const std::string& interface_name) override;
  DnsApplyResult Apply(DnsMechanism mechanism, const std::string& interface_name,
                       const std::vector<std::string>& servers) override;
  DnsApplyResult Undo(const DnsUndo& undo) override;

 private:
  std::wstring AdapterKey(const std::string& adapter) const;

  std::string adaptersKey_;
};

}  // namespace tarvo
