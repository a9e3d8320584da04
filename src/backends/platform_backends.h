#pragma once
// The machine backends of one run, chosen together: the real Linux ones, or the demo's simulated
// network, ping and dial-up (demo/demo_backends.h) over the same settings files, secret store and
// HTTP client as a real run. The windows' side adds what belongs to it: the scheduler, the HTTP
// client its windows keep running through, the shell, and later the hot keys and the browser data.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#ifdef _WIN32
#include "platform/windows/dpapi_secret_store.h"
#include "platform/windows/registry_settings_store.h"
#include "platform/windows/winhttp_client.h"
#else
#include "platform/linux/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/libsecret_store.h"
#include "platform/linux/pppd_dialer.h"
#endif

namespace tarvo {

class Scheduler;

// Where the per-user and per-machine settings live. On Windows both roots are the registry's
// own (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) and the files are not used: `registryBase` is put
// before every key (empty for the user's own settings, a key of its own for the demo).
struct SettingsFiles {
  std::filesystem::path user;
  std::filesystem::path machine;
#ifdef _WIN32
  std::string registryBase;
#endif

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

  // When the privileged helper keeps the journal of the machine's changes (a front end that runs
  // as the user), gives everything back through it and returns the helper's account; raises
  // HelperCallError when the helper refuses or cannot be reached. Nothing when this process
  // gives the machine back itself.
  virtual std::optional<std::string> RestoreThroughHelper() { return std::nullopt; }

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

#ifdef _WIN32
  RegistrySettingsStore settings_;
  DpapiSecretStore secrets_;
  WinHttpClient http_;
#else
  FileSettingsStore settings_;
  LibsecretStore secrets_;
  CurlHttpClient http_;
#endif

 private:
  Machine machine_{};
};

// Run as root: rtnetlink, resolved or resolvconf, an nftables table for the lock, ICMP sockets,
// pppd with pptp and xl2tpd (see DialerSettingsFrom), the machine's own identity.
// Run as any other user: the same readings and pings, and every change to the machine (the dial,
// game routes, the lock, name servers, the L2TP preparation, the restore) made by tarvo-helper
// over the system bus (src/platform/helper_client/). The per-machine settings root of such a run
// is the user's own file beside user.conf: the administrator's file is the helper's.
std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles& files,
                                                   Scheduler& scheduler);

}  // namespace tarvo
