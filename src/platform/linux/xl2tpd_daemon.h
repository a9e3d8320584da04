#pragma once
// The L2TP daemon of mode-two dials: an xl2tpd instance of our own, with its configuration,
// control file, pid file and log in the backend's runtime folder. It is driven through its
// control file, one acknowledged command at a time; its log tells how the pppd it starts for a
// call ended. No credential ever passes through it: pppd reads them from the dial's options.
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

class Xl2tpdDaemon {
 public:
  Xl2tpdDaemon(std::filesystem::path program, std::filesystem::path runtimeDir);
  // Stops the instance this object started.
  ~Xl2tpdDaemon();
  Xl2tpdDaemon(const Xl2tpdDaemon&) = delete;
  Xl2tpdDaemon& operator=(const Xl2tpdDaemon&) = delete;

  bool Installed() const;
  // Our instance runs: the one started here, or one left by an earlier run of the client.
  bool Running();
  // Starts our instance when it does not run and waits (briefly) for its control file.
  L2tpDaemonStart EnsureRunning();
  // Stops the instance this object started; an instance of an earlier run is left alone.
  void Stop();

  // Control commands; false when the daemon did not take them.
  bool AddCall(const std::string& name, const std::string& serverAddress,
               const std::filesystem::path& pppOptionsFile);
  bool Connect(const std::string& name);
  bool RemoveCall(const std::string& name);

  // Forgets the log so far; CallEnd looks only at what follows.
  void StartNewCallLog();
  std::optional<L2tpCallEnd> CallEnd();

  // The daemon this object started, while it has one.
  std::optional<pid_t> ChildPid() const {
    return process_ ? std::optional<pid_t>(process_->Pid()) : std::nullopt;
  }
  const std::filesystem::path& ControlFile() const { return control_; }
  const std::filesystem::path& LogFile() const { return log_; }

 private:
  std::optional<std::string> Command(const std::string& command);
  bool WriteConfig();
  std::optional<pid_t> PidFromFile() const;

  std::filesystem::path program_, dir_, config_, secrets_, pidFile_, control_, log_, result_;
  std::optional<ChildProcess> process_;
};

}  // namespace tarvo
