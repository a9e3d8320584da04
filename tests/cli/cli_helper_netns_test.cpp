// tarvo-cli and tarvo-client run by an unprivileged user, inside a network namespace of the
// test's own: every change to the machine goes through tarvo-helper (root, on a system bus of
// the test's own with the real polkitd deciding), which dials the stand-in pppd and pptp.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "cli_demo_machine.h"
#include "cli_process.h"
#include "reference_service.h"
#include "support/netns.h"
#include "support/private_system_bus.h"
#include "support/standins.h"
#include "support/within.h"
#include "support/x_display.h"

namespace tarvo {
namespace {

using testing::CliResult;

bool LinkExists() {
  return testing::ShStatus("ip link show ppp0 >/dev/null 2>&1") == 0;
}

// Polls `done` (it runs a program) every 50 ms for at most `limit`; whether it held.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  return testing::Within(limit, done, std::chrono::milliseconds(50));
}

// The processes of this test's network namespace (other tests may dial at the same time in
// theirs), or of the whole machine: id, parent, user and program name.
struct Process {
  int pid = 0, parent = 0;
  uid_t uid = 0;
  std::string name;
};
enum class Where { OurNamespace, Anywhere };
std::map<int, Process> Processes(Where where = Where::OurNamespace) {
  std::error_code error;
  const auto ours = std::filesystem::read_symlink("/proc/self/ns/net", error);
  std::map<int, Process> processes;
  std::istringstream in(testing::Sh("ps -e -o pid=,ppid=,uid=,comm="));
  for (Process p; in >> p.pid >> p.parent >> p.uid >> p.name;) {
    const auto theirs =
        std::filesystem::read_symlink("/proc/" + std::to_string(p.pid) + "/ns/net", error);
    if (where == Where::Anywhere || (!error && theirs == ours)) processes[p.pid] = p;
  }
  return processes;
}
// A file of /proc/<pid> (cmdline and environ hold NUL-separated words).
std::string ProcFile(int pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
bool DescendsFrom(const std::map<int, Process>& processes, int pid, int ancestor) {
  for (auto at = processes.find(pid); at != processes.end(); at = processes.find(at->second.parent))
    if (at->second.parent == ancestor) return true;
  return false;
}

class CliHelperNetnsTest : public ::testing::Test {
 protected:
  // Inside the namespace: an ethernet adapter with a default route of each family, the
  // reference service, the stand-ins as the helper's dial-up programs, the bus with polkitd and
  // the helper; the command line then runs as the user polkit lets connect.
  void SetUpMachineAndHelper() {
    testing::Sh(
        "sysctl -qw net.ipv6.conf.default.accept_dad=0 && "
        "sysctl -qw net.ipv4.ping_group_range='0 2147483647' && "
        "ip link add eth0 type veth peer name eth1 && ip link set eth1 up && ip link set eth0 up "
        "&& ip addr add 192.168.50.2/24 dev eth0 && "
        "ip route add default via 192.168.50.1 dev eth0 && "
        "ip neigh replace 192.168.50.1 lladdr 02:00:00:00:50:01 dev eth0 nud permanent && "
        "ip -6 addr add 2001:db8:50::2/64 dev eth0 nodad && "
        "ip -6 route add default via 2001:db8:50::1 dev eth0 metric 1024");
    ASSERT_TRUE(Within(std::chrono::seconds(5), [] {
      return testing::ShStatus("[ $(ip -6 route show table local | grep -c '^local fe80') = 2 ]") ==
             0;
    }));
    testing::SetUpDemoMachine(cli_, deployFile_, reports_, service_);
    // The test's folder opens to the user and to polkitd (which drops to a user of its own).
    const testing::BusUser user = testing::AllowedUser();
    cli_.RunAs(user.uid, user.gid);
    std::filesystem::create_directories(cli_.folder() / "bus");
    bus_ = std::make_unique<testing::PrivateSystemBus>(cli_.folder() / "bus");
    ASSERT_TRUE(bus_->Ready()) << "polkitd did not come up on the test's bus";
    ASSERT_TRUE(bus_->StartHelper(
        {"TARVO_MACHINE_CONFIG_DIR=" + (cli_.folder() / "machine").string(),
         "TARVO_RUNTIME_DIR=" + (cli_.folder() / "run").string(),
         "TARVO_STANDIN_REPORT_DIR=" + reports_.string(),
         "TARVO_STANDIN_PASSWORD_HEX=" + testing::StandinPasswordHex(service::kDemoPassword)}));
  }

  // SetUpMachineAndHelper, and a display for the user's windows; null (the test failed) when
  // either did not come up.
  std::unique_ptr<testing::XvfbServer> SetUpMachineHelperAndDisplay() {
    SetUpMachineAndHelper();
    if (HasFatalFailure()) return nullptr;
    std::string why;
    std::unique_ptr<testing::XvfbServer> display = testing::XvfbServer::Start(&why);
    if (!display) ADD_FAILURE() << "no display: " << why;
    return display;
  }

  void ConnectAndWait() { testing::ConnectWithLockAndWait(cli_, deployFile_, reports_); }

  // What tarvo-client run as the user needs to show its windows on `display`.
  std::vector<std::string> WindowsEnvironment(const std::string& display) {
    const std::string home = (cli_.folder() / "data").string();
    return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + home, "XDG_RUNTIME_DIR=" + home};
  }

  testing::CliProcess cli_;
  std::filesystem::path deployFile_ = cli_.folder() / "deploy.ini";
  std::filesystem::path reports_ = cli_.folder() / "reports";
  std::unique_ptr<service::ReferenceService> service_;
  std::unique_ptr<testing::PrivateSystemBus> bus_;
};

// The body runs in a forked child that ends without the fixture's destructor: the bus, polkitd
// and the helper are ended when the body leaves, however it leaves.
struct EndBusAtExit {
  std::unique_ptr<testing::PrivateSystemBus>& bus;
  ~EndBusAtExit() { bus.reset(); }
};

// The user's connect with the lock on and a game: the helper makes every change, only the helper
// and the dial-up programs it starts run as root, and when the command line is killed the helper
// gives the machine back within two seconds.
TEST_F(CliHelperNetnsTest, UsersConnectGoesThroughTheHelperAndAKillGivesTheMachineBack) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    SetUpMachineAndHelper();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();
    testing::BusMonitor monitor(cli_.folder() / "monitor.txt");
    ASSERT_TRUE(monitor.Ready());
    ConnectAndWait();
    if (HasFatalFailure()) return;
    // The game's three routes went to the helper in one call.
    EXPECT_EQ(monitor.Calls("AddGameRoutes"), 1);
    // The command line keeps reading the link's state; polkit is not asked each time.
    const int asked = monitor.Calls("CheckAuthorization");
    const int polls = monitor.Calls("LinkState");
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
      return monitor.Calls("LinkState") >= polls + 3;
    })) << testing::Sh("cut -f1,4-8 " + (cli_.folder() / "monitor.txt").string());
    EXPECT_EQ(monitor.Calls("CheckAuthorization"), asked);

    // The lock: no default route, the server through the old gateway; the game through the link.
    const std::string table = testing::RoutingTables();
    EXPECT_EQ(table.find("default"), std::string::npos) << table;
    EXPECT_NE(table.find("198.51.100.11 via 192.168.50.1 dev eth0"), std::string::npos) << table;
    EXPECT_NE(table.find("203.0.113.0/24 dev ppp0"), std::string::npos) << table;
    EXPECT_NE(table.find("198.18.0.0/15 dev ppp0"), std::string::npos) << table;
    EXPECT_EQ(testing::ShStatus("nft list tables | grep -q tarvo"), 0);

    // Who runs as whom: tarvo-cli as the user, the helper and the dial-up programs it started
    // as root, and nothing of the command line's as root.
    const std::map<int, Process> processes = Processes();
    const int helper = bus_->HelperPid();
    ASSERT_TRUE(processes.count(helper));
    EXPECT_EQ(processes.at(helper).uid, 0u);
    int clients = 0, dialers = 0;
    for (const auto& [pid, process] : processes) {
      if (process.name == "tarvo-cli") {
        ++clients;
        EXPECT_EQ(process.uid, testing::AllowedUser().uid)
            << "tarvo-cli runs as uid " << process.uid;
        for (const auto& [child, other] : processes)
          if (DescendsFrom(processes, child, pid)) {
            EXPECT_NE(other.uid, 0u) << other.name;
          }
      }
      if (process.name == "pppd" || process.name == "pptp") {
        ++dialers;
        EXPECT_EQ(process.uid, 0u) << process.name;
        EXPECT_TRUE(DescendsFrom(processes, pid, helper))
            << process.name << " was not started by the helper";
      }
    }
    EXPECT_EQ(clients, 1);
    EXPECT_GE(dialers, 1);

    cli_.Signal(SIGKILL);
    EXPECT_TRUE(Within(std::chrono::seconds(2),
                       [&] { return !LinkExists() && testing::RoutingTables() == before; }));
    EXPECT_FALSE(LinkExists());
    EXPECT_EQ(testing::RoutingTables(), before);
    EXPECT_NE(testing::ShStatus("nft list tables | grep -q tarvo"), 0) << "the lock's table stays";
    cli_.Finish(std::chrono::seconds(5));

    // A restore as the user is a call to the helper, which has nothing left to give back.
    CliResult restore = cli_.Run({"--deploy", deployFile_.string(), "--lang", "en", "restore"});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(restore.out, "Restored by tarvo-helper: nothing to give back\n");
  });
}

// The windows of a user's run: tarvo-client comes up as the user, on the helper's bus, and every
// process it starts (the web engine's) runs as the user with the browser's sandbox on: the
// renderer of the login window's banner page under its seccomp filter, and no process told to
// run without the sandbox, even when the environment the client was started in asked for that.
TEST_F(CliHelperNetnsTest, UsersWindowsRunAsTheUserWithTheBrowserSandboxOn) {
  const std::filesystem::path client = testing::BuildPath("src/ui/tarvo-client");
  if (!std::filesystem::exists(client)) GTEST_SKIP() << "a build without the windows";
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    std::unique_ptr<testing::XvfbServer> display = SetUpMachineHelperAndDisplay();
    if (!display) return;
    const uid_t user = testing::AllowedUser().uid;
    const std::vector<std::string> common = WindowsEnvironment(display->Display());

    struct Case {
      const char* what;
      std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"a plain environment", {}},
        {"an environment that turns the sandbox off",
         {"QTWEBENGINE_DISABLE_SANDBOX=1", "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox"}},
    };
    const std::vector<std::string> own = cli_.environment();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      cli_.environment() = own;
      for (const std::vector<std::string>* add : {&common, &c.environment})
        cli_.environment().insert(cli_.environment().end(), add->begin(), add->end());
      cli_.StartProgram(client, {"--deploy", deployFile_.string()});
      const int started = cli_.Pid();

      // The web engine's processes, anywhere (the sandbox puts its renderers in namespaces of
      // their own), once the banner page's renderer runs.
      std::vector<Process> engine;
      int renderer = 0;
      const bool up = Within(std::chrono::seconds(60), [&] {
        const std::map<int, Process> all = Processes(Where::Anywhere);
        engine.clear();
        for (const auto& [pid, process] : all)
          if (DescendsFrom(all, pid, started)) engine.push_back(process);
        for (const Process& process : engine)
          if (ProcFile(process.pid, "cmdline").find("--type=renderer") != std::string::npos)
            renderer = process.pid;
        return renderer != 0;
      });
      ASSERT_TRUE(up) << "no renderer came up\n" << cli_.Finish({}).err;
      if (std::string_view(c.what) == "a plain environment") {
        if (const char* folder = std::getenv("TARVO_SCREENSHOT_DIR")) {
          std::this_thread::sleep_for(std::chrono::seconds(2));  // the banner paints
          // The screen, cut to the windows on it.
          const std::string picture =
              (std::filesystem::path(folder) / "login-as-user.png").string();
          testing::Sh("import -display " + display->Display() + " -window root " + picture +
                      " && mogrify -bordercolor black -border 1 -trim +repage " + picture);
        }
      }

      const std::map<int, Process> ours = Processes();
      ASSERT_TRUE(ours.count(started));
      EXPECT_EQ(ours.at(started).name, "tarvo-client");
      EXPECT_EQ(ours.at(started).uid, user);
      EXPECT_NE(ProcFile(started, "environ")
                    .find("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (cli_.folder() / "bus").string()),
                std::string::npos)
          << "the client is not on the helper's bus";
      EXPECT_EQ(ours.at(bus_->HelperPid()).uid, 0u);
      for (const Process& process : engine) {
        SCOPED_TRACE(process.name + " " + std::to_string(process.pid));
        EXPECT_EQ(process.uid, user);
        EXPECT_EQ(ProcFile(process.pid, "cmdline").find("--no-sandbox"), std::string::npos);
        EXPECT_EQ(ProcFile(process.pid, "environ").find("QTWEBENGINE_DISABLE_SANDBOX"),
                  std::string::npos);
      }
      // The renderer puts its filter on itself as it starts, a moment after it appears.
      EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
        return ProcFile(renderer, "status").find("Seccomp:\t2") != std::string::npos;
      })) << "the renderer runs without the sandbox's filter";

      cli_.Signal(SIGTERM);
      EXPECT_EQ(cli_.Finish(std::chrono::seconds(30)).exitCode, 0);
    }
  });
}

// A user connects from the windows (all traffic; the pointer on the display logs in and presses
// Connect): the client dials through the helper; the client and everything it starts run as the
// user, the helper and the dial-up programs it starts as root; the client's end (SIGTERM, as at
// a logout) hangs up and gives the machine back.
TEST_F(CliHelperNetnsTest, UsersWindowsConnectThroughTheHelper) {
  const std::filesystem::path client = testing::BuildPath("src/ui/tarvo-client");
  if (!std::filesystem::exists(client)) GTEST_SKIP() << "a build without the windows";
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    std::unique_ptr<testing::XvfbServer> display = SetUpMachineHelperAndDisplay();
    if (!display) return;
    const std::string before = testing::RoutingTables();
    for (const std::string& variable : WindowsEnvironment(display->Display()))
      cli_.environment().push_back(variable);
    cli_.StartProgram(client, {"--deploy", deployFile_.string()});
    const int started = cli_.Pid();

    // The client's window on top (the display has no window manager: windows keep the places
    // the client gives them), and clicks at points of it.
    const std::string xdotool = "DISPLAY=" + display->Display() + " xdotool ";
    auto topWindow = [&] {
      std::string id = testing::Sh(xdotool + "search --onlyvisible --pid " +
                                   std::to_string(started) + " --name . 2>/dev/null | tail -1");
      while (!id.empty() && id.back() == '\n') id.pop_back();
      return id;
    };
    auto click = [&](const std::string& window, int x, int y) {
      testing::Sh(xdotool + "mousemove --window " + window + " " + std::to_string(x) + " " +
                  std::to_string(y) + " click 1 sleep 0.3");
    };
    std::string login;
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return !(login = topWindow()).empty(); }))
        << cli_.Finish({}).err;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    click(login, 205, 167);  // the user name
    testing::Sh(xdotool + "type --delay 30 " + service::kDemoUser);
    click(login, 205, 195);  // the password
    testing::Sh(xdotool + "type --delay 30 " + service::kDemoPassword);
    click(login, 274, 263);  // log in
    std::string main;
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] {
      main = topWindow();
      return !main.empty() && main != login;
    })) << cli_.Finish({}).err;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    click(main, 232, 116);  // the all-traffic tab
    click(main, 463, 120);  // Connect
    ASSERT_TRUE(Within(std::chrono::seconds(30), LinkExists))
        << testing::Sh("cat " + reports_.string() + "/* 2>&1") << cli_.Finish({}).err;
    if (const char* folder = std::getenv("TARVO_SCREENSHOT_DIR")) {
      std::this_thread::sleep_for(std::chrono::seconds(6));  // the counters follow
      const std::string picture =
          (std::filesystem::path(folder) / "main-connected-as-user.png").string();
      testing::Sh("import -display " + display->Display() + " -window root " + picture +
                  " && mogrify -bordercolor black -border 1 -trim +repage " + picture);
    }

    // Who runs as whom (the web engine's processes may be in namespaces of their own).
    const std::map<int, Process> processes = Processes(Where::Anywhere);
    // The dial-up programs of this test's namespace (another test may dial at the same time).
    const std::map<int, Process> ours = Processes();
    const uid_t user = testing::AllowedUser().uid;
    ASSERT_TRUE(processes.count(started));
    EXPECT_EQ(processes.at(started).uid, user);
    EXPECT_EQ(processes.at(bus_->HelperPid()).uid, 0u);
    int dialers = 0;
    for (const auto& [pid, process] : processes) {
      if (DescendsFrom(processes, pid, started)) {
        EXPECT_EQ(process.uid, user) << process.name;
      }
      if (ours.count(pid) && (process.name == "pppd" || process.name == "pptp")) {
        ++dialers;
        EXPECT_EQ(process.uid, 0u) << process.name;
        EXPECT_TRUE(DescendsFrom(processes, pid, bus_->HelperPid()))
            << process.name << " was not started by the helper";
      }
    }
    EXPECT_GE(dialers, 1);

    cli_.Signal(SIGTERM);
    CliResult run = cli_.Finish(std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Within(std::chrono::seconds(5), [] { return !LinkExists(); }));
    EXPECT_EQ(testing::RoutingTables(), before);
  });
}

}  // namespace
}  // namespace tarvo
