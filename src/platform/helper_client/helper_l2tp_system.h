#pragma once
// L2TP readiness for a front end that runs as the user: tarvo-helper prepares the machine (the
// per-machine value that lets L2TP run without IPsec, and the daemon's programs are there) when
// the parameters are opened, so every later read finds the machine ready, and no write is left
// to do here.
#include "platform/l2tp_system.h"

namespace tarvo {

class HelperConnection;

class HelperL2tpSystem : public L2tpSystem {
 public:
  explicit HelperL2tpSystem(HelperConnection& helper) : helper_(helper) {}

  // Asks the helper to prepare the machine; false when it cannot dial L2TP.
  bool OpenRasManParameters() override;
  std::optional<int32_t> ReadProhibitIpSec() override;
  void WriteProhibitIpSec(int32_t) override {}
  void CloseRasManParameters() override {}
  void WriteProhibitIPSecCreatingKey(int32_t) override {}
  L2tpDaemonStart EnsureL2tpDaemonRunning() override;

 private:
  HelperConnection& helper_;
  bool prepared_ = false;
};

}  // namespace tarvo
