#pragma once
// A system bus of the test's own: dbus-daemon on a socket in a temporary folder, the real polkitd
// on it (in a mount namespace of its own, where the project's action file and the test's rules
// stand in for the machine's), and tarvo-helper as root. Callers run as other users in forked
// children that talk to the bus through sdbus-c++.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvo::testing {

// The user polkit lets take every action of the client (by the test's rules), and one it gives
// nothing (the defaults ask an administrator, and no agent answers).
struct BusUser {
  uid_t uid;
  gid_t gid;
};
BusUser AllowedUser();  // nobody
BusUser RefusedUser();  // daemon

class PrivateSystemBus {
 public:
  // Starts the bus and polkitd; DBUS_SYSTEM_BUS_ADDRESS names the bus while this lives.
  explicit PrivateSystemBus(const std::filesystem::path& folder);
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  bool Ready() const { return ready_; }
  // Starts tarvo-helper as root with `environment` added; true once it owns its name.
  bool StartHelper(const std::vector<std::string>& environment, int idleExitSeconds = 300);
  // Waits up to `seconds` for the helper to end by itself; its exit status, or -1.
  int WaitForHelperExit(int seconds);
  // Ends the helper with SIGTERM (it gives everything back) and waits for it.
  void StopHelper();
  pid_t HelperPid() const { return helper_; }

 private:
  bool WaitForName(const std::string& name);
  std::filesystem::path folder_;
  pid_t bus_ = -1, polkit_ = -1, helper_ = -1;
  bool ready_ = false;
};

// Runs `call` as `user` in a forked child with its own bus connection and returns the text it
// returned ("" on success, or the D-Bus error's name and message).
std::string CallAs(BusUser user, const std::function<std::string()>& call);

// A caller that stays on the bus: `call` runs as `user` in a forked child; its result comes back
// through Result(), and the child then waits, connected, until it is killed.
class StayingCaller {
 public:
  StayingCaller(BusUser user, const std::function<std::string()>& call);
  ~StayingCaller();
  std::string Result();
  void Kill(int signal);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// The method calls on the test's bus, as dbus-monitor (run as root, which the bus lets watch
// everything) sees them from its start; ended with the object.
class BusMonitor {
 public:
  // Writes into `file`; returns once the monitor sees calls.
  explicit BusMonitor(const std::filesystem::path& file);
  ~BusMonitor();
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  bool Ready() const { return ready_; }
  // How many calls of the method `member` (of any interface) went over the bus so far.
  int Calls(const std::string& member) const;

 private:
  std::filesystem::path file_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// What a call to the helper came to: "" when it went through, otherwise the D-Bus error's name
// and message ("net.tarvo.VpnClient.Helper1.Error.NotAuthorized: ...").
std::string Outcome(const std::function<void()>& call);

}  // namespace tarvo::testing
