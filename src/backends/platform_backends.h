#pragma once
// The machine backends of one run, chosen together: the real Linux ones, or the demo's simulated
// network, ping and dial-up (demo/demo_backends.h) over the same settings files, secret store and
// HTTP client as a real run. The windows' side adds what belongs to it: the scheduler, the HTTP
// client its windows keep running through, the shell, and later the hot keys and the browser data.
#include <filesystem>
#include <memory>

#include "platform/linux/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/libsecret_store.h"
#include "platform/linux/pppd_dialer.h"
#include "platform/platform.h"

namespace tarvo {

class Scheduler;

// Where the per-user and per-machine settings live.
struct SettingsFiles {
  std::filesystem::path user;
  std::filesystem::path machine;

  // $XDG_CONFIG_HOME/tarvovpnclient/user.conf and /var/lib/tarvovpnclient/machine.conf (both
  // moved by TARVO_USER_CONFIG_DIR and TARVO_MACHINE_CONFIG_DIR).
  static SettingsFiles Default();
  // Both files in one folder (the demo keeps them under the user's own data folder).
  static SettingsFiles In(const std::filesystem::path& folder);
};

class PlatformBackends {
 public:
  virtual ~PlatformBackends() = default;

  // Sets every member of `platform` these backends own: settings, secrets, net, dns, firewall,
  // pinger, dialer, l2tp and system. `platform.http` is set to the blocking HTTP client; the
  // windows' side may put a client of its own over it.
  void Fill(Platform& platform);

  HttpClient& http() { return http_; }

 protected:
  explicit PlatformBackends(const SettingsFiles& files);

  // The machine's backends, owned by the subclass; set once by its constructor.
  struct Machine {
    NetTables* net;
    DnsApplier* dns;
    Firewall* firewall;
    Pinger* pinger;
    Dialer* dialer;
    L2tpSystem* l2tp;
    SystemInfo* system;
  };
  void SetMachine(const Machine& machine) { machine_ = machine; }

  FileSettingsStore settings_;
  LibsecretStore secrets_;
  CurlHttpClient http_;

 private:
  Machine machine_{};
};

// Where this machine's dial-up programs are: string values "pppd", "pptp" and "xl2tpd" of the
// per-machine key below replace the usual paths (/usr/sbin/...). Only absolute paths are taken;
// other values are ignored. The per-machine settings are the administrator's (root's) file.
inline constexpr char kDialProgramsKey[] = "\\SOFTWARE\\tarvovpnclient\\programs";
inline constexpr char kPppdProgram[] = "pppd";
inline constexpr char kPptpProgram[] = "pptp";
inline constexpr char kXl2tpdProgram[] = "xl2tpd";
PppdDialerSettings DialerSettingsFrom(SettingsStore& settings);

// rtnetlink, resolved or resolvconf, an nftables table for the lock, ICMP sockets, pppd with pptp
// and xl2tpd (see DialerSettingsFrom), the machine's own identity. Changing routes needs root or
// cap_net_admin and cap_net_raw.
std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles& files,
                                                   Scheduler& scheduler);

}  // namespace tarvo
