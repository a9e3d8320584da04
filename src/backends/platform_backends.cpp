/*
 * Builds the Linux machine backends for one run and hands their pointers to a Platform. The base
 * owns the settings store, the secret store and the HTTP client. Each subclass owns its machine
 * objects and registers them once through SetMachine, and Fill copies them out. The effective user
 * decides which subclass is used: root changes the machine directly, while anyone else forwards
 * changes through one helper connection.
 */
#include "backends/platform_backends.h"

#include <unistd.h>

#include "platform/helper_client/helper_connection.h"
#include "platform/helper_client/helper_dialer.h"
#include "platform/helper_client/helper_dns_applier.h"
#include "platform/helper_client/helper_firewall.h"
#include "platform/helper_client/helper_l2tp_system.h"
#include "platform/helper_client/helper_net_tables.h"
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

// Only pointers are copied, so the Platform stays usable only while this object lives.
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

class RealBackends : public PlatformBackends {
 public:
  // The base is built first, so settings_ exists before dialer_ reads its settings; dialer_ is
  // declared before l2tp_, so its xl2tpd settings are ready.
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

// A front end run by a user: what needs privilege goes to tarvo-helper.
class HelperBackends : public PlatformBackends {
 public:
  // helper_ is declared first, so the one connection exists before every helper-backed member gets
  // a reference to it; net_ also takes the dialer.
  HelperBackends(const SettingsFiles& files, Scheduler& scheduler)
      : PlatformBackends(UsersOwn(files)),
        dialer_(helper_, &scheduler),
        net_(helper_, dialer_),
        dns_(helper_),
        firewall_(helper_),
        l2tp_(helper_) {
    SetMachine({&net_, &dns_, &firewall_, &pinger_, &dialer_, &l2tp_, &system_});
  }

  std::optional<std::string> RestoreThroughHelper() override { return helper_.Restore(); }

 private:
  static SettingsFiles UsersOwn(SettingsFiles files) {
    // The per-machine file is moved next to user.conf, so this run reads and writes a machine file
    // of the user's own.
    files.machine = files.user.parent_path() / FileSettingsStore::kMachineFileName;
    return files;
  }

  HelperConnection helper_;
  HelperDialer dialer_;
  HelperNetTables net_;
  HelperDnsApplier dns_;
  HelperFirewall firewall_;
  IcmpPinger pinger_;
  HelperL2tpSystem l2tp_;
  LinuxSystemInfo system_;
};

}  // namespace

std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles& files,
                                                   Scheduler& scheduler) {
  // The effective uid decides, so a run whose effective uid is 0 gets the direct backends.
  if (::geteuid() != 0) return std::make_unique<HelperBackends>(files, scheduler);
  return std::make_unique<RealBackends>(files, scheduler);
}

}  // namespace tarvo
