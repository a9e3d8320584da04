#pragma once
// Programs the dial-up backend runs and watches: started without a shell, in a process group of
// their own, with standard input on /dev/null and output on /dev/null or a file of ours; their
// exit status is read, and they are stopped with SIGTERM, then SIGKILL after a time-out.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

class Scheduler;

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A process still running is killed and reaped.
  ~ChildProcess();

  // Runs `program` with `args` (argv[1...]); `outputFd` receives its standard output and error
  // (-1: /dev/null). Nothing when it cannot be started.
  static std::optional<ChildProcess> Start(const std::filesystem::path& program,
                                           const std::vector<std::string>& args, int outputFd = -1);

  pid_t Pid() const { return pid_; }
  // Reaps the process when it has ended.
  bool Running();
  // The wait status once it has ended and been reaped.
  std::optional<int> WaitStatus() const { return status_; }
  // Sends a signal to the process, and with `wholeGroup` to every process of its group.
  void Signal(int signal, bool wholeGroup = false);
  // SIGTERM, then SIGKILL to its group when it still runs after `waitMs`. True once reaped.
  bool Stop(int waitMs, Scheduler* pump);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = 0;
  std::optional<int> status_;
};

// A process another program started, watched through a pidfd so that a reused process id can
// never be signalled by mistake.
class WatchedProcess {
 public:
  WatchedProcess() = default;
  WatchedProcess(WatchedProcess&& other) noexcept;
  WatchedProcess& operator=(WatchedProcess&& other) noexcept;
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;
  ~WatchedProcess();

  // The running process of our network namespace whose command line has `argument` as one of
  // its words.
  static std::optional<WatchedProcess> FindByArgument(const std::string& argument);

  pid_t Pid() const { return pid_; }
  bool Running() const;
  void Signal(int signal) const;

 private:
  pid_t pid_ = 0;
  int pidfd_ = -1;
};

// The words of a process's command line; empty when it cannot be read.
std::vector<std::string> ProcessCommandLine(pid_t pid);

// Checks `done` every 50 ms until it holds or `waitMs` milliseconds have passed; with `pump` the
// caller's timers and posted work keep running meanwhile. The result of the last check.
bool WaitUntil(const std::function<bool()>& done, int waitMs, Scheduler* pump);

}  // namespace tarvo
