#pragma once
// The simulated L2TP readiness: the RAS manager's value in a settings store (memory in tests and
// the demo), the key present unless a test removes it, and a daemon whose start is scripted.
// Every call is recorded.
#include <string>
#include <vector>

#include "platform/l2tp_system.h"

namespace tarvo {

class SimL2tpSystem : public StoreBackedL2tpSystem {
 public:
  // With `keyPresent` the parameters key is created, as on a machine with the RAS manager.
  explicit SimL2tpSystem(SettingsStore& store, bool keyPresent = true);

  void SetDaemonStart(L2tpDaemonStart result) { daemonStart_ = result; }
  const std::vector<std::string>& Calls() const { return calls_; }

  bool OpenRasManParameters() override;
  std::optional<int32_t> ReadProhibitIpSec() override;
  void WriteProhibitIpSec(int32_t value) override;
  void WriteProhibitIPSecCreatingKey(int32_t value) override;
  L2tpDaemonStart EnsureL2tpDaemonRunning() override;

 protected:
  bool RasManAvailable() override { return true; }

 private:
  L2tpDaemonStart daemonStart_ = L2tpDaemonStart::Started;
  bool running_ = false;
  std::vector<std::string> calls_;
};

}  // namespace tarvo
