#pragma once
// L2TP readiness on Windows: the RAS manager's "ProhibitIpSec" value in the registry itself, and
// the RAS manager service (RasMan) started through the service manager.
#include "platform/l2tp_system.h"

namespace tarvo {

class WindowsL2tpSystem : public StoreBackedL2tpSystem {
 public:
  // `registry` is the run's registry settings store (its per-machine root is HKEY_LOCAL_MACHINE).
  explicit WindowsL2tpSystem(SettingsStore& registry) : StoreBackedL2tpSystem(registry) {}

  // Started and waited for (up to 15 s) when it is not running; Failed when it is not installed,
  // may not be started by this user, or does not come up.
  L2tpDaemonStart EnsureL2tpDaemonRunning() override;

 protected:
  bool RasManAvailable() override;
};

}  // namespace tarvo
