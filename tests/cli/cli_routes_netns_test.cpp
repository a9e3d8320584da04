// The routing table a run of tarvo-cli leaves, in network namespaces of the test's own: for each
// case (machine, network lock, game routes or all traffic, PPTP or L2TP, how the run ends),
// `ip -4 route show table all` and `ip -6 route show table all` after the end equal what they
// were before the start. The kill harness ends runs at random moments the same way; it runs a
// few trials here and as many as TARVO_KILL_TRIALS asks (scripts/kill-harness).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <thread>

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
using testing::Sh;

constexpr auto kLinkUp = std::chrono::seconds(30);

enum class Machine {
  Dhcp,        // one uplink, a DHCP-style default route (protocol, source, metric)
  TwoUplinks,  // and a wireless uplink with metric 600, an IPv6 default route, and a default
               // route in table 100 chosen by a rule
  NoGateway,   // a gateway-less default route (PPPoE, mobile broadband)
};
enum class Ending { SigTerm, SigHup, SigKillThenRestore };

struct RunCase {
  const char* name;
  Machine machine;
  bool lock;
  bool allTraffic;
  int mode;
  Ending ending;
};

void MakeMachine(Machine machine) {
  // Link-local addresses (and their local routes) at once, not after duplicate detection.
  Sh("sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0");
  Sh("ip link add eth0 type veth peer name eth1 && ip link set eth1 up && ip link set eth0 up");
  Sh("ip addr add 192.168.50.2/24 dev eth0");
  switch (machine) {
    case Machine::Dhcp:
      Sh("ip route add default via 192.168.50.1 dev eth0 proto dhcp src 192.168.50.2 metric 100");
      break;
    case Machine::TwoUplinks:
      Sh("ip route add default via 192.168.50.1 dev eth0 proto dhcp src 192.168.50.2 metric 100");
      Sh("ip link add wl0 type veth peer name wl1 && ip link set wl1 up && ip link set wl0 up");
      Sh("ip addr add 192.168.60.2/24 dev wl0");
      Sh("ip route add default via 192.168.60.1 dev wl0 proto dhcp metric 600");
      Sh("ip -6 addr add 2001:db8::2/64 dev eth0 nodad");
      Sh("ip -6 route add default via 2001:db8::1 dev eth0 metric 1024");
      Sh("ip route add default via 192.168.60.1 dev wl0 table 100");
      Sh("ip rule add from 192.168.60.2 table 100");
      break;
    case Machine::NoGateway:
      Sh("ip route add default dev eth0 proto static metric 10");
      break;
  }
}

std::string RouteTables() {
  return Sh(
      "ip -4 route show table all; echo; ip -6 route show table all; echo; "
      "nft list table inet tarvovpnclient >/dev/null 2>&1 && echo 'firewall table left' || true");
}

// The tables once the kernel has finished with the new links (two reads alike).
std::string SettledRouteTables() {
  std::string last = RouteTables();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string now = RouteTables();
    if (now == last) return now;
    last = now;
  }
  return last;
}

class CliRoutesNetnsTest : public ::testing::Test {
 protected:
  void SetUpClient() {
    testing::SetUpDemoMachine(cli_, deployFile_, reports_, service_);
    cli_.environment().push_back("TARVO_RUNTIME_DIR=" + (cli_.folder() / "run").string());
  }

  void StartConnect(const RunCase& c, const std::vector<std::string>& extra = {}) {
    CliResult lock = cli_.Run({"--deploy", deployFile_.string(), "settings", "set", "network-lock",
                               c.lock ? "on" : "off"});
    ASSERT_EQ(lock.exitCode, 0) << lock.err;
    std::vector<std::string> args = {
        "--deploy", deployFile_.string(),  "--lang", "en", "connect", "Telecom", "Telecom 01",
        "--mode",   std::to_string(c.mode)};
    if (c.allTraffic) {
      args.push_back("--all");
    } else {
      args.push_back("--game");
      args.push_back("lol");
    }
    args.insert(args.end(), extra.begin(), extra.end());
    for (const char* login : {"--user", service::kDemoUser, "--password-stdin"})
      args.push_back(login);
    cli_.Start(args, std::string(service::kDemoPassword) + "\n");
  }

  // Ends the run as the case says; for SIGKILL, `tarvo-cli restore` follows.
  // `anyExit`: a run ended before it was connected may end with another code.
  void End(Ending ending, bool anyExit = false) {
    if (ending == Ending::SigKillThenRestore) {
      cli_.Signal(SIGKILL);
      cli_.Finish(std::chrono::seconds(10));
      CliResult restore = cli_.Run({"--deploy", deployFile_.string(), "--lang", "en", "restore"});
      EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
    } else {
      cli_.Signal(ending == Ending::SigTerm ? SIGTERM : SIGHUP);
      CliResult run = cli_.Finish(std::chrono::seconds(30));
      EXPECT_NE(run.exitCode, -1) << "it ended by itself";
      if (!anyExit) {
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      }
    }
  }

  testing::CliProcess cli_;
  std::filesystem::path deployFile_ = cli_.folder() / "deploy.ini";
  std::filesystem::path reports_ = cli_.folder() / "reports";
  std::unique_ptr<service::ReferenceService> service_;
};

// A covering subset of machine × lock × routes × mode × ending: every value of each appears,
// and every pair of lock, routes and ending.
constexpr RunCase kCases[] = {
    {"dhcp, lock, game, pptp, SIGTERM", Machine::Dhcp, true, false, 1, Ending::SigTerm},
    {"dhcp, lock, all, l2tp, SIGKILL", Machine::Dhcp, true, true, 2, Ending::SigKillThenRestore},
    {"dhcp, open, all, pptp, SIGHUP", Machine::Dhcp, false, true, 1, Ending::SigHup},
    {"dhcp, open, game, l2tp, SIGKILL", Machine::Dhcp, false, false, 2, Ending::SigKillThenRestore},
    {"two uplinks, lock, all, pptp, SIGTERM", Machine::TwoUplinks, true, true, 1, Ending::SigTerm},
    {"two uplinks, lock, game, l2tp, SIGKILL", Machine::TwoUplinks, true, false, 2,
     Ending::SigKillThenRestore},
    {"two uplinks, open, all, l2tp, SIGTERM", Machine::TwoUplinks, false, true, 2, Ending::SigTerm},
    {"two uplinks, open, game, pptp, SIGKILL", Machine::TwoUplinks, false, false, 1,
     Ending::SigKillThenRestore},
    {"no gateway, lock, all, pptp, SIGKILL", Machine::NoGateway, true, true, 1,
     Ending::SigKillThenRestore},
    {"no gateway, lock, game, pptp, SIGHUP", Machine::NoGateway, true, false, 1, Ending::SigHup},
    {"no gateway, open, all, l2tp, SIGTERM", Machine::NoGateway, false, true, 2, Ending::SigTerm},
};

class RouteTableCase : public CliRoutesNetnsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RouteTableCase, GivesBothRouteTablesBackExactly) {
  const RunCase& c = GetParam();
  TARVO_IN_NETNS({
    SetUpClient();
    MakeMachine(c.machine);
    const std::string before = SettledRouteTables();
    StartConnect(c);
    ASSERT_TRUE(cli_.WaitForOutput("Connected\n", kLinkUp)) << cli_.Finish({}).out;
    ASSERT_TRUE(cli_.WaitForOutput("Data:", kLinkUp)) << cli_.Finish({}).out;
    // Locked: no default route but the tunnel's.
    if (c.lock) {
      EXPECT_EQ(Sh("ip -4 route show default | grep -v 'dev ppp' || true"), "");
    }
    End(c.ending);
    EXPECT_EQ(RouteTables(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Runs, RouteTableCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// Probes while the lock holds and while all traffic goes through the tunnel: a default route of
// both families is brought back by the physical link, as a DHCP client or a router advertisement
// would, and a ping of each family is sent to the Internet; the peer side of the link counts
// what arrives. Before the connect the same probes arrive (so the probe itself works); after,
// none may.
struct ProbeCase {
  const char* name;
  bool lock;
  bool allTraffic;
  std::vector<std::string> environment;  // how the stand-in pppd behaves
  const char* waitFor;                   // the output before the probe
  int thenMs;                            // and how long after it
  bool linkUp;                           // whether the tunnel is up then
};

constexpr char kProbeIpv4[] = "198.51.100.200";
constexpr char kProbeIpv6[] = "2001:db8:1::99";

// The ethernet link's peer counts every packet to the probe addresses.
void CountProbesOnPeer() {
  Sh("ip neigh replace 192.168.50.1 lladdr 02:00:00:00:50:01 dev eth0 nud permanent");
  Sh("ip -6 neigh replace 2001:db8::1 lladdr 02:00:00:00:50:01 dev eth0 nud permanent");
  Sh("nft add table netdev probe && nft add chain netdev probe arrived "
     "'{ type filter hook ingress device eth1 priority 0; }' && "
     "nft add rule netdev probe arrived ip daddr " +
     std::string(kProbeIpv4) +
     " counter && "
     "nft add rule netdev probe arrived ip6 daddr " +
     std::string(kProbeIpv6) + " counter");
}

// Packets the peer has counted so far, to each probe address.
std::pair<int, int> ProbesSeen() {
  const std::string counters = Sh("nft list chain netdev probe arrived");
  std::pair<int, int> seen{-1, -1};
  for (std::size_t at = 0; (at = counters.find("daddr ", at)) != std::string::npos; ++at) {
    const std::size_t packets = counters.find("packets ", at);
    if (packets == std::string::npos) break;
    const int count = std::atoi(counters.c_str() + packets + 8);
    (counters.compare(at + 6, 4, "2001") == 0 ? seen.second : seen.first) = count;
  }
  return seen;
}

// Sends two pings of each family with a default route of each on the physical link; returns
// how many of each the peer saw.
std::pair<int, int> Probe() {
  const std::pair<int, int> earlier = ProbesSeen();
  Sh("ip route add default via 192.168.50.1 dev eth0 metric 7 2>/dev/null || true");
  Sh("ip -6 route add default via 2001:db8::1 dev eth0 metric 7 2>/dev/null || true");
  Sh(std::string("ping -n -c 2 -i 0.2 -W 1 ") + kProbeIpv4 + " >/dev/null 2>&1 || true");
  Sh(std::string("ping -6 -n -c 2 -i 0.2 -W 1 ") + kProbeIpv6 + " >/dev/null 2>&1 || true");
  Sh("ip route del default via 192.168.50.1 dev eth0 metric 7 2>/dev/null || true");
  Sh("ip -6 route del default via 2001:db8::1 dev eth0 metric 7 2>/dev/null || true");
  const std::pair<int, int> now = ProbesSeen();
  return {now.first - earlier.first, now.second - earlier.second};
}

const ProbeCase kProbeCases[] = {
    {"dialling, lock",
     true,
     false,
     {"TARVO_STANDIN_UP_DELAY_MS=8000"},
     "Connecting...\n",
     1500,
     false},
    {"after a failed dial, lock",
     true,
     false,
     {"TARVO_STANDIN_PPPD=exit:19"},
     "Connecting...\n",
     4000,
     false},
    {"after the link dropped, lock",
     true,
     false,
     {"TARVO_STANDIN_PPPD=up-then-exit:5:1500"},
     "Connected\n",
     4500,
     false},
    {"connected, all traffic, lock", true, true, {}, "Data:", 0, true},
    {"connected, all traffic, no lock", false, true, {}, "Data:", 0, true},
};

class LockProbe : public CliRoutesNetnsTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(LockProbe, NothingLeavesByThePhysicalLink) {
  const ProbeCase& c = GetParam();
  TARVO_IN_NETNS({
    SetUpClient();
    MakeMachine(Machine::TwoUplinks);
    const std::string before = SettledRouteTables();
    CountProbesOnPeer();
    ASSERT_EQ(Probe(), std::make_pair(2, 2)) << "the probes reach the peer before the connect";

    for (const std::string& variable : c.environment) cli_.environment().push_back(variable);
    StartConnect({c.name, Machine::TwoUplinks, c.lock, c.allTraffic, 1, Ending::SigTerm},
                 {"--redial", "15"});
    ASSERT_TRUE(cli_.WaitForOutput(c.waitFor, kLinkUp)) << cli_.Finish({}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.thenMs));
    EXPECT_EQ(testing::ShStatus("ip link show ppp0 >/dev/null 2>&1") == 0, c.linkUp);
    EXPECT_EQ(Probe(), std::make_pair(0, 0)) << Sh("nft list ruleset; ip route; ip -6 route");

    End(Ending::SigTerm);
    Sh("nft delete table netdev probe");
    EXPECT_EQ(RouteTables(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Moments, LockProbe, ::testing::ValuesIn(kProbeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// A link that drops ends a run without the redial once the watch has seen it (within its
// 20 s), and both tables are what they were before the connect.
TEST_F(CliRoutesNetnsTest, ADroppedLinkEndsTheRunWithTheTablesGivenBack) {
  TARVO_IN_NETNS({
    SetUpClient();
    MakeMachine(Machine::TwoUplinks);
    const std::string before = SettledRouteTables();
    cli_.environment().push_back("TARVO_STANDIN_PPPD=up-then-exit:5:1500");
    StartConnect({"dropped", Machine::TwoUplinks, false, true, 1, Ending::SigTerm});
    ASSERT_TRUE(cli_.WaitForOutput("Connected\n", kLinkUp)) << cli_.Finish({}).out;
    CliResult run = cli_.Finish(std::chrono::seconds(40));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Disconnected"), std::string::npos) << run.out;
    EXPECT_EQ(RouteTables(), before);
  });
}

// The kill harness: each trial picks a case and a moment (during log-in, dial, connected or
// steady state) and ends the run there, by SIGKILL followed by `restore`, or by SIGTERM alone.
// TARVO_KILL_TRIALS trials (3 when unset); TARVO_KILL_SEED repeats a series.
int KillTrials() {
  const char* asked = std::getenv("TARVO_KILL_TRIALS");
  return asked ? std::max(1, std::atoi(asked)) : 3;
}

unsigned KillSeed() {
  static const unsigned seed = [] {
    const char* asked = std::getenv("TARVO_KILL_SEED");
    return asked ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : std::random_device{}();
  }();
  return seed;
}

class KillTrial : public CliRoutesNetnsTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillTrial, LeavesNoDifference) {
  std::mt19937 random(KillSeed() + static_cast<unsigned>(GetParam()));
  const RunCase& c = kCases[random() % std::size(kCases)];
  const Ending ending = random() % 2 ? Ending::SigKillThenRestore : Ending::SigTerm;
  // Log-in and dial take about two seconds, the routes follow the first tick of the link.
  const int momentMs = static_cast<int>(random() % 6000);
  SCOPED_TRACE(std::string(c.name) + (ending == Ending::SigTerm ? "; SIGTERM" : "; SIGKILL") +
               " at " + std::to_string(momentMs) + " ms; seed " + std::to_string(KillSeed()));
  TARVO_IN_NETNS({
    SetUpClient();
    MakeMachine(c.machine);
    const std::string before = SettledRouteTables();
    StartConnect(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(momentMs));
    End(ending, /*anyExit=*/true);
    EXPECT_EQ(RouteTables(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Harness, KillTrial, ::testing::Range(0, KillTrials()));

}  // namespace
}  // namespace tarvo
