#pragma once
// The L2TP daemon of a mode-two dial: an xl2tpd instance of the call's own, with its
// configuration, control file, pid file and log in a folder of the call. It is driven through its
// control file, one acknowledged command at a time; its log, which holds this call alone, tells
// how the tunnel or the pppd it starts for the call ended. No credential ever passes through it:
// pppd reads them from the dial's options.
//
// xl2tpd 1.3 keeps every file path in a buffer of 100 bytes and cuts a longer one without a word,
// so every path it is given is checked to fit (PathsFit). It always starts /usr/sbin/pppd and has
// no setting for another program.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/l2tp_system.h"
#include "platform/linux/child_process.h"

namespace tarvo {

// How the pppd of a call ended, as the daemon's log tells it.
struct L2tpCallEnd {
  bool exited = false;  // with `code`; else killed by `signal`, or the tunnel failed
  int code = 0;
  int signal = 0;
  bool tunnelFailed = false;  // the server never answered; no pppd was started
};

// The pppd that xl2tpd starts for a call.
inline constexpr const char* kXl2tpdPppd = "/usr/sbin/pppd";

class Xl2tpdDaemon {
 public:
  // The longest file path xl2tpd takes whole.
  static constexpr std::size_t kMaxPathLength = 99;

  Xl2tpdDaemon(std::filesystem::path program, std::filesystem::path runtimeDir);
  // Stops the instance this object started.
  ~Xl2tpdDaemon();
  Xl2tpdDaemon(const Xl2tpdDaemon&) = delete;
  Xl2tpdDaemon& operator=(const Xl2tpdDaemon&) = delete;

  bool Installed() const;
  // Whether every file path of the instance, and `pppOptionsFile`, fit xl2tpd's buffers.
  bool PathsFit(const std::filesystem::path& pppOptionsFile) const;
  // The instance this object started runs.
  bool Running();
  // Starts the instance when it does not run, with an empty log, and waits (briefly) for its
  // control file.
  L2tpDaemonStart EnsureRunning();
  // Stops the instance this object started.
  void Stop();
  // Whether an instance this object did not start runs in this folder (its pid file names a
  // live process that uses this folder's control file).
  bool OtherInstanceRunning() const;
  // Stops such an instance; true when there was none or it has ended.
  bool StopOtherInstance();

  // Control commands; false when the daemon did not take them.
  bool AddCall(const std::string& name, const std::string& serverAddress,
               const std::filesystem::path& pppOptionsFile);
  bool Connect(const std::string& name);
  bool RemoveCall(const std::string& name);

  // How the call ended, once the log tells.
  std::optional<L2tpCallEnd> CallEnd();

  // The daemon this object started, while it has one.
  std::optional<pid_t> ChildPid() const {
    return process_ ? std::optional<pid_t>(process_->Pid()) : std::nullopt;
  }
  const std::filesystem::path& ControlFile() const { return control_; }
  const std::filesystem::path& LogFile() const { return log_; }
  const std::filesystem::path& Folder() const { return dir_; }

 private:
  std::optional<std::string> Command(const std::string& command);
  bool WriteConfig();
  std::optional<pid_t> PidFromFile() const;

  std::filesystem::path program_, dir_, config_, secrets_, pidFile_, control_, log_, result_;
  std::optional<ChildProcess> process_;
};

}  // namespace tarvo
