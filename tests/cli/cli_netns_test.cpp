// tarvo-cli on the real Linux backends inside a network namespace of the test's own: the
// reference service on its loopback, a machine with an ethernet adapter and a default route,
// and the stand-in pppd and pptp (tests/standins) named in the per-machine settings. A connect
// ended by SIGTERM gives the routing table back; after a run killed outright, `restore` does.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "backends/platform_backends.h"
#include "cli_demo_machine.h"
#include "cli_process.h"
#include "platform/linux/file_settings_store.h"
#include "protocol/deployment.h"
#include "reference_service.h"
#include "support/netns.h"
#include "support/standins.h"

namespace tarvo {
namespace {

using testing::CliResult;

// The routing table, one route a line, sorted.
std::vector<std::string> Routes() {
  std::istringstream in(testing::Sh("ip -4 route show"));
  std::vector<std::string> routes;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) routes.push_back(line);
  std::sort(routes.begin(), routes.end());
  return routes;
}

// Ends the stand-in pppd and pptp processes that a killed run left (their reports name them).
void EndLeftStandins(const std::filesystem::path& reports) {
  static const std::regex report(R"((pppd|pptp)\.([0-9]+)\.report)");
  for (const auto& entry : std::filesystem::directory_iterator(reports)) {
    std::smatch match;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, match, report)) ::kill(std::stoi(match[2]), SIGTERM);
  }
}

class CliNetnsTest : public ::testing::Test {
 protected:
  // Inside the namespace: the machine's adapter with its gateway in the ARP cache, the service, the
  // deployment file pointing at it, the stand-ins as the dial-up programs of this machine.
  void SetUpMachine() {
    testing::Sh(
        "ip link add eth0 type veth peer name eth1 && ip link set eth1 up && ip link set eth0 up "
        "&& "
        "ip addr add 192.168.50.2/24 dev eth0 && "
        "ip route add default via 192.168.50.1 dev eth0 && "
        "ip neigh replace 192.168.50.1 lladdr 02:00:00:00:50:01 dev eth0 nud permanent");
    testing::SetUpDemoMachine(cli_, deployFile_, reports_, service_);
  }

  void ConnectAndWait() { testing::ConnectWithLockAndWait(cli_, deployFile_, reports_); }

  testing::CliProcess cli_;
  std::filesystem::path deployFile_ = cli_.folder() / "deploy.ini";
  std::filesystem::path reports_ = cli_.folder() / "reports";
  std::unique_ptr<service::ReferenceService> service_;
};

TEST_F(CliNetnsTest, SigtermDisconnectsAndGivesTheRoutesBack) {
  TARVO_IN_NETNS({
    SetUpMachine();
    const std::vector<std::string> before = Routes();
    ConnectAndWait();
    if (HasFatalFailure()) return;
    // The lock: no default route, the server through the old gateway; the game through the link.
    const std::string table = testing::Sh("ip -4 route show");
    EXPECT_EQ(table.find("default"), std::string::npos) << table;
    EXPECT_NE(table.find("198.51.100.11 via 192.168.50.1 dev eth0"), std::string::npos) << table;
    EXPECT_NE(table.find("203.0.113.0/24 dev ppp0"), std::string::npos) << table;

    cli_.Signal(SIGTERM);
    CliResult run = cli_.Finish(std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Routes(), before);
    EXPECT_NE(testing::ShStatus("ip link show ppp0 2>/dev/null"), 0) << "the link is hung up";

    // Nothing is left for a restore.
    CliResult restore = cli_.Run({"--deploy", deployFile_.string(), "--lang", "en", "restore"});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(restore.out, "Nothing to restore\n");
  });
}

TEST_F(CliNetnsTest, RestoreGivesBackWhatAKilledRunLeft) {
  TARVO_IN_NETNS({
    SetUpMachine();
    const std::vector<std::string> before = Routes();
    ConnectAndWait();
    if (HasFatalFailure()) return;
    cli_.Signal(SIGKILL);
    cli_.Finish(std::chrono::seconds(10));
    // pppd outlives the killed client; the restore ends it before it gives the routes back.
    ASSERT_EQ(testing::ShStatus("ip link show ppp0 >/dev/null 2>&1"), 0);

    // The lock's firewall table outlives it too.
    ASSERT_EQ(testing::ShStatus("nft list table inet tarvovpnclient >/dev/null 2>&1"), 0);

    CliResult restore = cli_.Run({"--deploy", deployFile_.string(), "--lang", "en", "restore"});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(restore.out,
              "Dial-up processes ended: 1\nRoutes the client added deleted: 1\n"
              "Routes the client deleted put back: 1\nNetwork lock firewall table removed\n");
    EXPECT_EQ(Routes(), before);
    EXPECT_NE(testing::ShStatus("nft list table inet tarvovpnclient >/dev/null 2>&1"), 0);
    EXPECT_NE(testing::ShStatus("ip link show ppp0 >/dev/null 2>&1"), 0);
    EndLeftStandins(reports_);
  });
}

}  // namespace
}  // namespace tarvo
