// The machine backends of a Windows run: the registry for both settings roots, DPAPI for the
// remembered password and WinHTTP for the service.
#include <stdexcept>

#include "backends/platform_backends.h"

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

std::unique_ptr<PlatformBackends> MakeRealBackends(const SettingsFiles&, Scheduler&) {
  throw std::runtime_error(
      "the Windows build runs only on the demo's simulated machine so far (tarvo-cli --demo)");
}

}  // namespace tarvo
