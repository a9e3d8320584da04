#pragma once
// The name servers of the adapter involved in the VPN connection. The client keeps them as the
// adapter's TCP/IP values `NameServer` (what the client wrote) and `DhcpNameServer` in the
// per-machine settings, under
//   SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\<adapter registry name>
// and hands what it writes to the DNS journal, which makes it take effect on the interface
// through the machine's resolver manager and keeps what was there for the restore.
// The local adapter is the link of the machine's original default route (see LocalLinkFinder),
// else the adapter whose first gateway is the game routes' gateway (entry 0 of gameRoutes); the
// VPN adapter is the one whose first address holds the VPN link's client address. Nothing
// happens unless game routes are loaded.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/dns_journal.h"
#include "net/table_listings.h"
#include "platform/dns_applier.h"
#include "platform/settings_store.h"
#include "protocol/game_routes.h"
#include "session/session.h"

namespace tarvo {

inline constexpr char kTcpipInterfacesKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
inline constexpr char kNameServerValue[] = "NameServer";
inline constexpr char kDhcpNameServerValue[] = "DhcpNameServer";
// The argument that writes the empty text: the adapter goes back to the servers its own
// configuration provides.
inline constexpr char kProvidedDnsArgument[] = "aa";

// The registry name of the local adapter: the link the machine's default route ran on before
// the client changed anything, or the link of the route to the service host; nullopt when not
// known.
using LocalLinkFinder = std::function<std::optional<std::string>()>;

class DnsControl {
 public:
  // `applier` may be null: the values are then only stored. The journal of DNS changes is kept in
  // the per-machine root of `store`.
  DnsControl(IpHelper& helper, const GameRoutes& gameRoutes, Session& session, SettingsStore& store,
             DnsApplier* applier);

  // How the local adapter is found. Without one (or when it answers nullopt): the link of the
  // current default route of the main table, else the adapter matched by gateway.
  void SetLocalLinkFinder(LocalLinkFinder finder) { local_link_ = std::move(finder); }
  // The local adapter's registry name, found as above.
  std::optional<std::string> LocalAdapter();
  // The DNS changes made since the last call (one per adapter written), for the window to say
  // which resolver manager applied them or that none could.
  std::vector<DnsChangeOutcome> TakeChanges();

  // Remembers the current name servers of the local adapter in the session's changes: those of
  // NameServer, or of DhcpNameServer when NameServer is empty, and which of the two. Errors are
  // ignored.
  void SaveLocalNameServers();
  // Writes NameServer of that same adapter: `dnsipgroup` verbatim, or the empty text for "aa".
  // Then the name servers count as changed, also when no adapter matched. Settings errors reach
  // the caller.
  void SetLocalNameServers(const std::string& dnsipgroup);
  // The same for the adapter that holds `client_ip` (the VPN link's client address; empty when
  // no link is up, which matches nothing).
  void SetTunnelNameServers(const std::string& dnsipgroup, const std::string& client_ip);
  // Puts back what SaveLocalNameServers saved, once the client changed the name servers:
  // SetLocalNameServers with SavedDnsServers when they came from NameServer, with "aa" when
  // they came from DhcpNameServer; nothing otherwise. Errors are ignored.
  void RestoreSavedServers();
  // Writes `text` as string value `value_name` of `key_path` in the per-machine settings,
  // creating the key when missing; raises RegistryError when it cannot.
  void WriteTcpipValue(const std::string& key_path, const std::string& value_name,
                       const std::string& text);

  // Registry name of the adapter whose first gateway is `gateway`, if any.
  std::optional<std::string> AdapterByGateway(const std::string& gateway);
  // Registry name of the adapter that holds `client_ip` among its addresses, if any.
  std::optional<std::string> AdapterByClientAddress(const std::string& client_ip);

 private:
  bool GameRoutesLoaded() const;
  std::optional<std::string> AdapterOfDefaultRoute();
  void WriteNameServer(const std::string& adapter, const std::string& dnsipgroup);

  IpHelper& helper_;
  const GameRoutes& gameRoutes_;
  Session& session_;
  SettingsStore& store_;
  DnsApplier* applier_;
  LocalLinkFinder local_link_;
  std::vector<DnsChangeOutcome> changes_;
};

// The DNS options of the settings window, top to bottom.
enum class DnsChoice {
  KeepCurrent = 1,
  RestoreLocal = 2,
  DnsPod = 3,
  Ali = 4,
  OpenDns = 5,
  Secure = 6,
  Custom = 7,
};

// Servers each preset option writes. The DNSPod option writes Google's pair, whatever its
// caption shows.
inline constexpr char kDnsPodServers[] = "8.8.8.8,8.8.4.4";
inline constexpr char kAliServers[] = "223.5.5.5,223.6.6.6";
inline constexpr char kOpenDnsServers[] = "208.67.222.222,208.67.220.220";
inline constexpr char kSecureServers[] = "114.114.114.119,114.114.115.119";

// Runs the chosen option when the settings window confirms: SetLocalNameServers and
// SetTunnelNameServers with the option's servers (custom: `custom_text` as typed), option 2 puts
// back what SaveLocalNameServers saved, option 1 does nothing. Every error is ignored. False only
// for the custom option with an empty text: the window then shows DnsEmptyWarning and stops
// confirming.
bool ApplyDnsChoice(DnsControl& dns, DnsChoice choice, const std::string& custom_text,
                    const std::string& client_ip);

// Warning shown for an empty custom DNS text.
std::string DnsEmptyWarning(int lang_mode);

// What the window says about `changes`: one line per change (which resolver manager set the
// servers of which link, or that none could); empty when there were none.
std::string DnsChangeNote(int lang_mode, const std::vector<DnsChangeOutcome>& changes);

}  // namespace tarvo
