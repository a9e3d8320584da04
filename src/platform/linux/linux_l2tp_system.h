#pragma once
// L2TP readiness on Linux: the RAS manager's parameters live in the per-machine settings store,
// and the key is there whenever this machine can dial L2TP (xl2tpd and pppd installed), as it is
// on a machine with the RAS manager. There is no service to restart: each mode-two dial starts an
// xl2tpd instance of its own.
#include <filesystem>

#include "platform/l2tp_system.h"
#include "platform/linux/xl2tpd_daemon.h"

namespace tarvo {

class LinuxL2tpSystem : public StoreBackedL2tpSystem {
 public:
  // `xl2tpd` is the dialer's program; `pppd` the one xl2tpd starts.
  LinuxL2tpSystem(SettingsStore& store, std::filesystem::path xl2tpd,
                  std::filesystem::path pppd = kXl2tpdPppd)
      : StoreBackedL2tpSystem(store), xl2tpd_(std::move(xl2tpd)), pppd_(std::move(pppd)) {}

  // Nothing to start ahead of a dial: AlreadyRunning when the daemon can be run, else Failed.
  L2tpDaemonStart EnsureL2tpDaemonRunning() override;

 protected:
  bool RasManAvailable() override;

 private:
  bool ProgramsInstalled() const;

  std::filesystem::path xl2tpd_;
  std::filesystem::path pppd_;
};

}  // namespace tarvo
