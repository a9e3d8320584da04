#pragma once
// The name servers of the adapter involved in the VPN connection. The client keeps them as the
// adapter's TCP/IP values `NameServer` (what the client wrote) and `DhcpNameServer` in the
// per-machine settings, under
//   SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\<adapter registry name>
// and hands what it writes to the DnsApplier, which makes it take effect on the interface.
// The adapter is found on the adapter listing: by its first gateway (the game routes' gateway,
// entry 0 of routerlist) or by its first address (the VPN link's client address), so nothing
// happens unless game routes are loaded.
#include <optional>
#include <string>

#include "app/session.h"
#include "net/route_list.h"
#include "net/table_listings.h"
#include "platform/dns_applier.h"
#include "platform/settings_store.h"

namespace tarvo {

inline constexpr char kTcpipInterfacesKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
inline constexpr char kNameServerValue[] = "NameServer";
inline constexpr char kDhcpNameServerValue[] = "DhcpNameServer";
// The argument that writes the empty text: the adapter goes back to the servers its own
// configuration provides.
inline constexpr char kProvidedDnsArgument[] = "aa";
// SavedDnsSource values, and DnsChangedFlag once the client wrote DNS settings.
inline constexpr char kSavedFromNameServer[] = "2";
inline constexpr char kSavedFromDhcpNameServer[] = "3";
inline constexpr char kDnsChanged[] = "2";

class DnsControl {
 public:
  // `applier` may be null: the values are then only stored.
  DnsControl(IpHelper& helper, const Tmyrouters& routerlist, Session& session, SettingsStore& store,
             DnsApplier* applier);

  // Remembers the current name servers of the adapter whose first gateway is the game routes'
  // gateway: SavedDnsServers from NameServer (SavedDnsSource "2"), or from DhcpNameServer
  // ("3") when NameServer is empty. Errors are ignored.
  void getlocaldns();
  // Writes NameServer of that same adapter: `dnsipgroup` verbatim, or the empty text for "aa".
  // Then DnsChangedFlag := "2", also when no adapter matched. Settings errors reach the caller.
  void setlocaldns(const std::string& dnsipgroup);
  // The same for the adapter whose first address contains `client_ip` (the VPN link's client
  // address; empty when no link is up, which matches nothing).
  void setvpndns(const std::string& dnsipgroup, const std::string& client_ip);
  // Puts back what getlocaldns saved, once the client changed DNS settings (DnsChangedFlag
  // "2"): setlocaldns with SavedDnsServers when they came from NameServer, with "aa" when they
  // came from DhcpNameServer; nothing otherwise. Errors are ignored.
  void RestoreSavedServers();
  // Writes `text` as string value `value_name` of `key_path` in the per-machine settings,
  // creating the key when missing; raises RegistryError when it cannot.
  void WriteTcpipValue(const std::string& key_path, const std::string& value_name,
                       const std::string& text);

  // Registry name of the matched adapter (piece 1 of its first listing line), if any.
  std::optional<std::string> AdapterByGateway(const std::string& gateway);
  std::optional<std::string> AdapterByClientAddress(const std::string& client_ip);

 private:
  bool GameRoutesLoaded() const;
  void WriteNameServer(const std::string& adapter, const std::string& dnsipgroup);

  IpHelper& helper_;
  const Tmyrouters& routerlist_;
  Session& session_;
  SettingsStore& store_;
  DnsApplier* applier_;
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

// Runs the chosen option when the settings window confirms: setlocaldns and setvpndns with the
// option's servers (custom: `custom_text` as typed), option 2 puts back what getlocaldns saved,
// option 1 does nothing. Every error is ignored. False only for the custom option with an empty
// text: the window then shows DnsEmptyWarning and stops confirming.
bool ApplyDnsChoice(DnsControl& dns, DnsChoice choice, const std::string& custom_text,
                    const std::string& client_ip);

// Warning shown for an empty custom DNS text.
std::string DnsEmptyWarning(int lang_mode);

}  // namespace tarvo
