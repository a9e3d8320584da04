/*
 * Reports L2TP readiness: xl2tpd, given as a plain path, and pppd must both be executable, and
 * RasManAvailable also needs the RAS manager parameters key to open in the machine's settings.
 */
#include "platform/linux/linux_l2tp_system.h"

#include <unistd.h>

#include "platform/linux/pppd_options.h"
#include "platform/registry.h"

namespace tarvo {

bool LinuxL2tpSystem::ProgramsInstalled() const {
  return pppd::IsPlainPath(xl2tpd_) && ::access(xl2tpd_.c_str(), X_OK) == 0 &&
         ::access(pppd_.c_str(), X_OK) == 0;
}

L2tpDaemonStart LinuxL2tpSystem::EnsureL2tpDaemonRunning() {
  return ProgramsInstalled() ? L2tpDaemonStart::AlreadyRunning : L2tpDaemonStart::Failed;
}

bool LinuxL2tpSystem::RasManAvailable() {
  if (!ProgramsInstalled()) return false;
  Registry registry(Store(), SettingsRoot::LocalMachine);
  return registry.OpenKey(kRasManParametersKeyToCreate, true);
}

}  // namespace tarvo
