#pragma once
// Sets the name servers of a link through the machine's resolver manager, and puts back what was
// there before. Every change is read first (Capture) into a record that the journal keeps and
// that Undo needs alone, so a later run can put the machine back after a crash.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firewall.h"    // IsSafeInterfaceName
#include "platform/net_tables.h"  // IsAdapterGuid
#include "util/address_checks.h"

namespace tarvo {

// How name servers are set on this machine.
enum class DnsMechanism {
  None,               // nothing usable: no change is possible
  Resolved,           // systemd-resolved, per link, over D-Bus
  Resolvconf,         // resolvconf, a record of the client's own per link
  ResolvConfFile,     // /etc/resolv.conf itself, machine-wide
  AdapterNameServer,  // Windows: the adapter's NameServer value in the registry, per adapter
};

// The word the journal stores for a mechanism, and back.
std::string_view DnsMechanismWord(DnsMechanism mechanism);
std::optional<DnsMechanism> DnsMechanismOfWord(std::string_view word);

enum class DnsApplyResult {
  Applied,
  NoResolverManager,  // nothing on the machine manages name servers that the client can use
  Refused,            // an interface name, address or record that is not safe to pass on
  Failed,             // the resolver manager reported an error or did not finish
};

// What a link's name servers were before the client changed them.
struct DnsUndo {
  DnsMechanism mechanism = DnsMechanism::None;
  std::string interface_name;        // Resolved, Resolvconf; AdapterNameServer: the adapter's
                                     // GUID in braces
  std::vector<std::string> servers;  // Resolved: the link's servers before (either family); empty
                                     // when the link had none of its own
  std::string file_text;             // ResolvConfFile: the file's text before;
                                     // AdapterNameServer: the value's text and a line end, or
                                     // empty when the adapter had no such value
  std::string link_target;           // ResolvConfFile: set when the file was a symbolic link
  bool operator==(const DnsUndo&) const = default;
};

// Why a record (from the journal) cannot be undone safely; empty when it can.
std::string RefusedDnsUndo(const DnsUndo& undo);

class DnsApplier {
 public:
  virtual ~DnsApplier() = default;
  // The mechanism the next change goes through.
  virtual DnsMechanism Mechanism() = 0;
  // What `interface_name` has now under `mechanism`; nullopt when that cannot be read (then no
  // change may be made).
  virtual std::optional<DnsUndo> Capture(DnsMechanism mechanism,
                                         const std::string& interface_name) = 0;
  // Gives `interface_name` the name servers `servers` (dotted IPv4 addresses, in order, at least
  // one) through `mechanism`.
  virtual DnsApplyResult Apply(DnsMechanism mechanism, const std::string& interface_name,
                               const std::vector<std::string>& servers) = 0;
  // Puts back what `undo` holds.
  virtual DnsApplyResult Undo(const DnsUndo& undo) = 0;
};

// The addresses of a name-server text as the client stores it: addresses separated by commas
// and/or blanks. Empty when a piece is not a dotted IPv4 address.
std::optional<std::vector<std::string>> NameServersOfText(std::string_view text);

// A name-server address as a resolver reports it: IPv4 or IPv6 in numeric form.
bool IsNumericAddress(std::string_view text);

// Largest resolv.conf text and link target a record may hold.
inline constexpr std::size_t kMaxResolvConfText = 64 * 1024;
inline constexpr std::size_t kMaxLinkTarget = 4096;
// Largest NameServer value (with its line end) a record may hold.
inline constexpr std::size_t kMaxNameServerValue = 1024;

}  // namespace tarvo
