#include "platform/linux/linux_l2tp_system.h"

#include <unistd.h>

#include "util/registry.h"

namespace tarvo {

bool LinuxL2tpSystem::RasManAvailable() {
  if (!daemon_.Installed() || ::access(pppd_.c_str(), X_OK) != 0) return false;
  Registry registry(Store(), SettingsRoot::LocalMachine);
  return registry.OpenKey(kRasManParametersKeyToCreate, true);
}

}  // namespace tarvo
