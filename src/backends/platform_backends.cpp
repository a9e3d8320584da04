#include "backends/platform_backends.h"

#include "platform/linux/icmp_pinger.h"
#include "platform/linux/linux_l2tp_system.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/netlink_net_tables.h"
#include "platform/linux/nft_firewall.h"
#include "platform/linux/resolver_dns_applier.h"

namespace tarvo {

SettingsFiles SettingsFiles::Default() {
  return {FileSettingsStore::DefaultUserDir() / FileSettingsStore::kUserFileName,
          FileSettingsStore::DefaultMachineDir() / FileSettingsStore::kMachineFileName};
}

SettingsFiles SettingsFiles::In(const std::filesystem::path& folder) {
  return {folder / FileSettingsStore::kUserFileName, folder / FileSettingsStore::kMachineFileName};
}

PlatformBackends::PlatformBackends(const SettingsFiles& files)
    : settings_(files.user, files.machine) {}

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

PppdDialerSettings DialerSettingsFrom(SettingsStore& settings) {
  PppdDialerSettings dialer;
  auto take = [&](const char* name, std::filesystem::path& program) {
    std::optional<SettingValue> value =
        settings.Read(SettingsRoot::LocalMachine, kDialProgramsKey, name);
    if (!value || value->kind != SettingValue::Kind::String) return;
    std::filesystem::path path(value->text);
    if (path.is_absolute()) program = path;
  };
  take(kPppdProgram, dialer.pppd);
  take(kPptpProgram, dialer.pptp);
  take(kXl2tpdProgram, dialer.xl2tpd);
  return dialer;
}

namespace {

class RealBackends : public PlatformBackends {
 public:
  RealBackends(const SettingsFiles& files, Scheduler& scheduler)
      : PlatformBackends(files),
        dialer_(DialerSettingsFrom(settings_), &scheduler),
        l2tp_(settings_, dialer_.Settings().xl2tpd) {
    SetMachine({&net_, &dns_, &firewall_, &pinger_, &dialer_, &l2tp_, &system_});
  }

 private:
  NetlinkNetTables net_;
  ResolverDnsApplier dns_;
  NftFirewall firewall_;
  IcmpPinger pinger_;
  PppdDialer dialer_;
  LinuxL2tpSystem l2tp_;
  LinuxSystemInfo system_;
};

}  // namespace

std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles& files,
                                                   Scheduler& scheduler) {
  return std::make_unique<RealBackends>(files, scheduler);
}

}  // namespace tarvo
