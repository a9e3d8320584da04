/*
 * Sets up a private D-Bus system bus for tests. The constructor writes a bus configuration and
 * polkit files into the given folder, points DBUS_SYSTEM_BUS_ADDRESS at the new socket, starts
 * dbus-daemon and then polkitd in a private mount namespace, and waits for polkit's name.
 * StartHelper forks the helper program onto that bus, and the destructor ends the helper, polkitd
 * and the bus in that order. Callers are forked children that drop to another user and send one
 * result line back through a pipe; BusMonitor counts method calls from a dbus-monitor log.
 */
#include "support/private_system_bus.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/helper_client/helper_bus_names.h"
#include "support/netns.h"
#include "support/temp_dir.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

// Replace fills in @SOCKET@ and @POLICY@. The default policy lets anyone own any name except the
// helper's, so owning that name depends on the included policy file.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <deny own="net.tarvo.VpnClient.Helper1"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
  <include>@POLICY@</include>
</busconfig>
)";

// Every action of the client for "nobody", in any session; nothing for anybody else.
constexpr char kPolkitRules[] = R"(polkit.addRule(function(action, subject) {
  if (action.id.indexOf("net.tarvo.vpnclient.") == 0 && subject.user == "nobody")
    return polkit.Result.YES;
});
)";

// Replaces every occurrence, searching again from the start after each replacement.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

BusUser UserNamed(const char* name) {
  const passwd* user = ::getpwnam(name);
  // Falls back to 65534:65534 when the name is unknown.
  return user ? BusUser{user->pw_uid, user->pw_gid} : BusUser{65534, 65534};
}

void BecomeUser(BusUser user) {
  // Supplementary groups are dropped first and the gid is set before the uid, because once the uid
  // is no longer root the process may no longer change its groups or gid; any failure exits the
  // child with 120.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
      ::setresuid(user.uid, user.uid, user.uid) != 0)
    ::_exit(120);
}

void EndChild(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  ::waitpid(pid, nullptr, 0);
  // Reset to -1 so a second call, e.g. StopHelper followed by the destructor, does nothing.
  pid = -1;
}

}  // namespace

BusUser AllowedUser() {
  return UserNamed("nobody");
}
BusUser RefusedUser() {
  return UserNamed("daemon");
}

PrivateSystemBus::PrivateSystemBus(const fs::path& folder) : folder_(folder) {
  // Others get read and enter rights on the folder so processes running as other users can reach
  // the files inside it.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const fs::path socket = folder_ / "system_bus_socket";
  WriteFile(folder_ / "bus.conf",
            Replace(Replace(kBusConfig, "@SOCKET@", socket.string()), "@POLICY@",
                    SourcePath("packaging/linux/helper/net.tarvo.VpnClient.Helper1.conf")));
  fs::create_directories(folder_ / "polkit" / "actions");
  fs::create_directories(folder_ / "polkit" / "rules.d");
  fs::copy_file(SourcePath("packaging/linux/helper/net.tarvo.vpnclient.policy"),
                folder_ / "polkit" / "actions" / "net.tarvo.vpnclient.policy");
  WriteFile(folder_ / "polkit" / "rules.d" / "50-tarvo-test.rules", kPolkitRules);
  // Group and others get read and execute on every file and folder under polkit, added to the bits
  // already there.
  for (const auto& entry : fs::recursive_directory_iterator(folder_ / "polkit"))
    fs::permissions(entry.path(),
                    fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                        fs::perms::group_exec,
                    fs::perm_options::add);
  fs::permissions(folder_ / "polkit", fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);

  // The address variable is set before forking, so every later child that reads
  // DBUS_SYSTEM_BUS_ADDRESS finds the private bus.
  bus_ = ::fork();
  if (bus_ == 0) {
    const std::string config = "--config-file=" + (folder_ / "bus.conf").string();
    ::execl("/usr/bin/dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits up to 100 × 50 ms = 5 s for the daemon to create its socket. It goes on even if the
  // socket never appears, and the later wait for polkit's name then fails.
  for (int i = 0; i < 100 && !fs::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  polkit_ = ::fork();
  if (polkit_ == 0) {
    // polkitd reads its actions and rules from fixed folders: the test's stand over them, in a
    // mount namespace of polkitd's alone.
    const fs::path ours = folder_ / "polkit";
    // Making / recursively private first keeps the bind mounts from propagating out of this mount
    // namespace. One rules folder covers both the /etc and the /usr/share rule locations, and any
    // failure exits with 126.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((ours / "actions").c_str(), "/usr/share/polkit-1/actions", nullptr, MS_BIND,
                nullptr) != 0 ||
        ::mount((ours / "rules.d").c_str(), "/etc/polkit-1/rules.d", nullptr, MS_BIND, nullptr) !=
            0 ||
        ::mount((ours / "rules.d").c_str(), "/usr/share/polkit-1/rules.d", nullptr, MS_BIND,
                nullptr) != 0)
      ::_exit(126);
    // Only polkitd's standard output goes to /dev/null; its standard error still reaches the
    // test's.
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::execl("/usr/lib/polkit-1/polkitd", "polkitd", "--no-debug", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Ready only once polkit owns its name, which also shows that the bus answers.
  ready_ = WaitForName("org.freedesktop.PolicyKit1");
}

PrivateSystemBus::~PrivateSystemBus() {
  // The helper goes first, then polkitd, then the bus that both of them talk over.
  StopHelper();
  EndChild(polkit_, SIGTERM);
  EndChild(bus_, SIGTERM);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool PrivateSystemBus::WaitForName(const std::string& name) {
  for (int i = 0; i < 100; ++i) {
    // Asks busctl about the name every 100 ms, up to 100 tries, about 10 s in all.
    if (ShStatus("busctl --system status " + name + " >/dev/null 2>&1") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool PrivateSystemBus::StartHelper(const std::vector<std::string>& environment,
                                   int idleExitSeconds) {
  // Flushed so that buffered output is not written a second time by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  helper_ = ::fork();
  if (helper_ == 0) {
    // putenv keeps the pointer it is given, so each string is copied with strdup; exec replaces
    // the child's image right after.
    for (const std::string& variable : environment) ::putenv(::strdup(variable.c_str()));
    const std::string program = BuildPath("src/helper/tarvo-helper");
    const std::string idle = std::to_string(idleExitSeconds);
    ::execl(program.c_str(), "tarvo-helper", "--idle-exit", idle.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // True means the forked helper reached the bus and took its well-known name.
  return WaitForName(helper::kBusName);
}

int PrivateSystemBus::WaitForHelperExit(int seconds) {
  // Polls seconds × 20 times, 50 ms apart; e.g. 3 seconds gives 60 polls. WNOHANG lets it return
  // -1 when the time runs out without reaping the helper.
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (::waitpid(helper_, &status, WNOHANG) == helper_) {
      // The helper is reaped here, so StopHelper and the destructor no longer signal it.
      helper_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

void PrivateSystemBus::StopHelper() {
  EndChild(helper_, SIGTERM);
}

BusMonitor::BusMonitor(const fs::path& file) : file_(file) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The monitor's standard output is this file, so Calls reads whatever has been written so far.
    int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) ::_exit(126);
    ::dup2(out, 1);
    // A line at a time into the file, as each call goes by.
    ::execl("/usr/bin/stdbuf", "stdbuf", "-oL", "dbus-monitor", "--system", "--profile",
            "type='method_call'", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The monitor sees a call of the bus's own once it watches.
  for (int i = 0; i < 100 && !ready_; ++i) {
    // Each try sends GetId to the bus itself and checks whether the monitor logged it, up to 100
    // tries 50 ms apart; ready_ stays false if the call never shows up.
    ShStatus(
        "busctl --system call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus "
        "GetId >/dev/null 2>&1");
    ready_ = Calls("GetId") > 0;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

BusMonitor::~BusMonitor() {
  EndChild(pid_, SIGTERM);
}

int BusMonitor::Calls(const std::string& member) const {
  // One line a message: type, time, serial, sender, destination, path, interface, member.
  std::ifstream in(file_);
  int calls = 0;
  // A line counts when it starts with the method-call tag and its last tab-separated field equals
  // `member`; e.g. a line ending in "\tGetId" counts for GetId, but one ending in "\tGetIdX" does
  // not. The size check keeps the start offset from going below zero.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("mc\t", 0) == 0 && line.size() > member.size() &&
        line.compare(line.size() - member.size() - 1, std::string::npos, "\t" + member) == 0)
      ++calls;
  return calls;
}

std::string Outcome(const std::function<void()>& call) {
  try {
    call();
    // An empty string means no sdbus::Error was thrown; other exception types pass through to the
    // caller.
    return "";
  } catch (const sdbus::Error& error) {
    return error.getName() + ": " + error.getMessage();
  }
}

std::string CallAs(BusUser user, const std::function<std::string()>& call) {
  // The child is killed with SIGKILL when caller goes out of scope, right after its one line has
  // been read.
  StayingCaller caller(user, call);
  return caller.Result();
}

StayingCaller::StayingCaller(BusUser user, const std::function<std::string()>& call) {
  int pipeFds[2];
  // If no pipe can be made, no child is started and Result returns an empty string.
  if (::pipe(pipeFds) != 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    // The user is dropped only in the child, after fork, so the test process keeps root.
    BecomeUser(user);
    std::string result;
    try {
      result = call();
    } catch (const std::exception& error) {
      result = std::string("exception: ") + error.what();
    }
    // Result reads only up to the first newline, so the result is delivered as one line.
    result += '\n';
    if (::write(pipeFds[1], result.data(), result.size()) < 0) ::_exit(121);
    ::close(pipeFds[1]);
    // The child stays alive, and so keeps its bus connection, until Kill or the destructor signals
    // it.
    for (;;) ::pause();
  }
  ::close(pipeFds[1]);
  // The parent keeps only the read end. With its write end closed, a child that dies before
  // writing makes read return 0, and Result returns what it has read so far.
  out_ = pipeFds[0];
}

StayingCaller::~StayingCaller() {
  // SIGKILL ends the child out of its pause loop without depending on how it handles signals.
  Kill(SIGKILL);
  if (out_ >= 0) ::close(out_);
}

std::string StayingCaller::Result() {
  std::string line;
  char c;
  while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void StayingCaller::Kill(int signal) {
  EndChild(pid_, signal);
}

}  // namespace tarvo::testing
