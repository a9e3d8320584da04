/*
 * Wraps the settings-store-backed L2TP system so that each overridden call is first appended to
 * calls_ by name, with written values in brackets, and then does the base class's work. The daemon
 * start is not real: it answers whatever SetDaemonStart set.
 */
#include "platform/sim/sim_l2tp_system.h"

namespace tarvo {

SimL2tpSystem::SimL2tpSystem(SettingsStore& store, bool keyPresent) : StoreBackedL2tpSystem(store) {
  if (keyPresent)
    store.CreateKey(SettingsRoot::LocalMachine, NormalizeKeyPath(kRasManParametersKey));
}

bool SimL2tpSystem::OpenRasManParameters() {
  calls_.push_back("OpenRasManParameters");
  return StoreBackedL2tpSystem::OpenRasManParameters();
}

std::optional<int32_t> SimL2tpSystem::ReadProhibitIpSec() {
  calls_.push_back("ReadProhibitIpSec");
  return StoreBackedL2tpSystem::ReadProhibitIpSec();
}

void SimL2tpSystem::WriteProhibitIpSec(int32_t value) {
  calls_.push_back("WriteProhibitIpSec(" + std::to_string(value) + ")");
  StoreBackedL2tpSystem::WriteProhibitIpSec(value);
}

void SimL2tpSystem::WriteProhibitIPSecCreatingKey(int32_t value) {
  calls_.push_back("WriteProhibitIPSecCreatingKey(" + std::to_string(value) + ")");
  StoreBackedL2tpSystem::WriteProhibitIPSecCreatingKey(value);
}

L2tpDaemonStart SimL2tpSystem::EnsureL2tpDaemonRunning() {
  calls_.push_back("EnsureL2tpDaemonRunning");
  // After a start other than Failed, later calls answer AlreadyRunning. A Failed start leaves
  // running_ false, so the next call tries again with the scripted result.
  if (running_) return L2tpDaemonStart::AlreadyRunning;
  running_ = daemonStart_ != L2tpDaemonStart::Failed;
  return daemonStart_;
}

}  // namespace tarvo
