#pragma once
// L2TP readiness on Linux: the RAS manager's parameters live in the per-machine settings store,
// and the key is there whenever this machine can dial L2TP (xl2tpd and pppd installed), as it is
// on a machine with the RAS manager; the "services" are our xl2tpd instance.
#include <filesystem>

#include "platform/l2tp_system.h"
#include "platform/linux/xl2tpd_daemon.h"

namespace tarvo {

class LinuxL2tpSystem : public StoreBackedL2tpSystem {
 public:
  // `daemon` is the dialer's (PppdDialer::L2tpDaemon()); `pppd` the program it starts.
  LinuxL2tpSystem(SettingsStore& store, Xl2tpdDaemon& daemon,
                  std::filesystem::path pppd = "/usr/sbin/pppd")
      : StoreBackedL2tpSystem(store), daemon_(daemon), pppd_(std::move(pppd)) {}

  L2tpDaemonStart EnsureL2tpDaemonRunning() override { return daemon_.EnsureRunning(); }

 protected:
  bool RasManAvailable() override;

 private:
  Xl2tpdDaemon& daemon_;
  std::filesystem::path pppd_;
};

}  // namespace tarvo
