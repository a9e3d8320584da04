// The machine backends of a Windows run: the registry for both settings roots, DPAPI for the
// remembered password, WinHTTP for the service, IP Helper for the tables and routes, ICMP echo
// for pings, the adapters' NameServer values for DNS, the Windows Filtering Platform for the
// lock, RAS for the dial and the service manager for the L2TP preparation.
#include "backends/platform_backends.h"
#include "platform/windows/adapter_dns_applier.h"
#include "platform/windows/icmp_echo_pinger.h"
#include "platform/windows/ip_helper_net_tables.h"
#include "platform/windows/ras_dialer.h"
#include "platform/windows/wfp_firewall.h"
#include "platform/windows/windows_l2tp_system.h"
#include "platform/windows/windows_system_info.h"

namespace tarvo {

SettingsFiles SettingsFiles::Default() {
  return {};
}

SettingsFiles SettingsFiles::In(const std::filesystem::path& folder) {
  return {folder, folder, {}};
}

PlatformBackends::PlatformBackends(const SettingsFiles& files)
    : settings_(files.registryBase), secrets_(settings_) {}

void PlatformBackends::Fill(Platform& platform) {
  platform.settings = &settings_;
  platform.secrets = &secrets_;
  platform.http = &http_;
  platform.net = machine_.net;
  platform.dns = machine_.dns;
  platform.firewall = machine_.firewall;
  platform.pinger = machine_.pinger;
  platform.dialer = machine_.dialer;
  platform.l2tp = machine_.l2tp;
  platform.system = machine_.system;
}

namespace {

class WindowsBackends : public PlatformBackends {
 public:
  WindowsBackends(const SettingsFiles& files, Scheduler& scheduler)
      : PlatformBackends(files), dialer_(scheduler), l2tp_(settings_) {
    SetMachine({&net_, &dns_, &firewall_, &pinger_, &dialer_, &l2tp_, &system_});
  }

 private:
  IpHelperNetTables net_;
  AdapterDnsApplier dns_;
  WfpFirewall firewall_;
  IcmpEchoPinger pinger_;
  RasDialer dialer_;
  WindowsL2tpSystem l2tp_;
  WindowsSystemInfo system_;
};

}  // namespace

std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles& files,
                                                   Scheduler& scheduler) {
  return std::make_unique<WindowsBackends>(files, scheduler);
}

}  // namespace tarvo
