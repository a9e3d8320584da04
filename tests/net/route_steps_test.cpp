/*
 * Tests RouteSteps on SimNetTables, with a RouteJournal kept in an in-memory settings store. The
 * checks cover which game-route entries are refused and why, and that deleting removes only the
 * client's routes. They also cover refused bypass addresses and that each route is noted in the
 * journal before it is made and dropped after it goes. No route changes are allowed when the
 * journal cannot be written, and the text form of a MachineRoute must round-trip while refusing
 * malformed lines.
 */
#include "net/route_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "net/address_text.h"
#include "net/network_lock.h"
#include "net/route_journal.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/sim_net_tables.h"

namespace tarvo {
namespace {

// kClient is ppp0's local address and the gateway of every game route; kServerEnd is the peer,
// whose /32 route shows up among ppp0's destinations.
constexpr char kClient[] = "10.8.0.2";
constexpr char kServerEnd[] = "10.8.0.1";

// A settings store whose writes fail: the journal cannot be kept.
class UnwritableSettingsStore : public MemorySettingsStore {
 public:
  // Every write throws, but reads still go through MemorySettingsStore.
  void Write(SettingsRoot, const std::string&, const std::string&, const SettingValue&) override {
    throw SettingsStoreError("read-only");
  }
};

class SimRouteStepsTest : public ::testing::Test {
 protected:
  // The journal is attached before any step runs, so the first change is already noted.
  SimRouteStepsTest() {
    session.service.bypassAddress = "203.0.113.9";
    steps.KeepJournal(&journal);
  }
  void DialUp() { sim.AddPppLink("ppp0", SimAddress(kClient), SimAddress(kServerEnd)); }
  std::vector<MachineRoute> Table() { return sim.ReadMachineRoutes().rows; }
  std::vector<std::string> Destinations(const std::string& device) {
    std::vector<std::string> found;
    for (const MachineRoute& r : Table())
      if (r.device == device) found.push_back(r.destination + "/" + std::to_string(r.prefix));
    std::sort(found.begin(), found.end());
    return found;
  }

  SimNetTables sim;
  IpHelper helper{sim};
  Session session;
  MemorySettingsStore settings;
  RouteJournal journal{settings};
  RouteSteps steps{helper, session};
};

// Every entry that cannot be a route through the tunnel is left out with its reason; the rest
// of the set is added.
TEST_F(SimRouteStepsTest, GameRouteEntriesThatCannotBeRoutesAreSkippedWithTheirReason) {
  DialUp();
  struct Case {
    const char* destination;
    const char* mask;
    RouteEntryFault fault;
  } cases[] = {
      {"0.0.0.0", "0.0.0.0", RouteEntryFault::DefaultRoute},
      {"x", "y", RouteEntryFault::NotAnAddress},
      {"1.2.3", "255.255.255.0", RouteEntryFault::NotAnAddress},
      {"10.1.0.0", "255.0.255.0", RouteEntryFault::NotAMask},
      {"10.1.2.3", "255.255.0.0", RouteEntryFault::HostBits},
      {"127.0.0.0", "255.0.0.0", RouteEntryFault::Loopback},
      {"169.254.0.0", "255.255.0.0", RouteEntryFault::LinkLocal},
      {"224.0.0.0", "240.0.0.0", RouteEntryFault::Multicast},
      {"0.0.0.0", "128.0.0.0", RouteEntryFault::ThisNetwork},
  };
  std::size_t at = 0;
  for (const Case& c : cases) steps.gameRoutes[at++] = {c.destination, c.mask, kClient};
  steps.gameRoutes[at++] = {"203.0.113.0", "255.255.255.0", kClient};
  steps.gameRoutes[19999] = {"198.51.100.7", "255.255.255.255", kClient};

  std::vector<RouteSteps::SkippedEntry> skipped = steps.AddGameRoutes();
  ASSERT_EQ(skipped.size(), std::size(cases));
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    SCOPED_TRACE(skipped[i].entry);
    EXPECT_EQ(skipped[i].fault, cases[i].fault);
  }
  EXPECT_EQ(Destinations("ppp0"),
            (std::vector<std::string>{"10.8.0.1/32", "198.51.100.7/32", "203.0.113.0/24"}));
}

// A game route equal to a route of the machine's own LAN, or inside it: the exit deletes the
// client's route only, never the machine's.
TEST_F(SimRouteStepsTest, DeletingGameRoutesLeavesTheMachinesRoutesToTheSameDestinations) {
  DialUp();
  const std::vector<MachineRoute> before = Table();
  // The sim's LAN route to the same /24 is on eth0. Deletion must match the client's route on ppp0
  // and leave the LAN route alone.
  steps.gameRoutes[0] = {"192.168.1.0", "255.255.255.0", kClient};      // the LAN's own subnet
  steps.gameRoutes[1] = {"192.168.1.128", "255.255.255.128", kClient};  // inside it
  steps.AddGameRoutes();
  EXPECT_EQ(Destinations("ppp0"),
            (std::vector<std::string>{"10.8.0.1/32", "192.168.1.0/24", "192.168.1.128/25"}));
  steps.DeleteGameRoutes();
  EXPECT_EQ(Table(), before);
  EXPECT_TRUE(journal.Read().Empty());
}

TEST_F(SimRouteStepsTest, BadBypassAddressesMakeNoRoute) {
  const std::vector<MachineRoute> before = Table();
  // Each value is refused both by the direct call and by AddBypassRouteOnce, which also leaves the
  // flag clear; the journal stays empty, so nothing is noted for a refused route.
  for (const char* bad : {"0.0.0.0", "", "bootstrap.example.com", "garbage", "255.255.255.255",
                          "127.0.0.1", "224.0.0.1", "1.2.3.4 ; reboot"}) {
    SCOPED_TRACE(bad);
    session.service.bypassAddress = bad;
    EXPECT_FALSE(steps.AddBypassRoute());
    AddBypassRouteOnce(steps, session);
    EXPECT_FALSE(session.changes.bypassRouteAdded);
    EXPECT_EQ(Table(), before);
  }
  EXPECT_TRUE(journal.Read().Empty());
}

TEST_F(SimRouteStepsTest, TheBypassRouteIsNotedBeforeItIsMadeAndForgottenWhenItGoes) {
  ASSERT_TRUE(steps.AddBypassRoute());
  RouteJournal::Contents noted = journal.Read();
  ASSERT_EQ(noted.entries.size(), 1u);
  // The noted line is the full route in MachineRouteText form: main table 254, a /32 to the bypass
  // address, via the sim's gateway on eth0.
  EXPECT_EQ(MachineRouteText(noted.entries[0].routes[0]),
            "inet table 254 dst 203.0.113.9/32 via 192.168.1.1 dev eth0 metric 0 proto 4 "
            "scope 0 type 1 tos 0");
  steps.DeleteBypassRoute();
  EXPECT_TRUE(journal.Read().Empty());
}

// Without a journal that can be written, nothing is changed: a change that could not be given
// back after a crash is not made.
TEST(RouteStepsJournalTest, NoRouteChangesWhenTheJournalCannotBeWritten) {
  SimNetTables sim;
  IpHelper helper{sim};
  Session session;
  session.service.bypassAddress = "203.0.113.9";
  session.preferences.networkLock = NetworkLock::On;
  UnwritableSettingsStore settings;
  RouteJournal journal{settings};
  RouteSteps steps{helper, session};
  steps.KeepJournal(&journal);
  const std::vector<MachineRoute> before = sim.ReadMachineRoutes().rows;
  AddBypassRouteOnce(steps, session);
  LockAtConnect(steps, session, "198.51.100.10");
  // Both the bypass route and the lock's changes are skipped because the journal write throws.
  EXPECT_EQ(sim.ReadMachineRoutes().rows, before);
}

TEST(MachineRouteTextTest, RoutesReadBackAndBadLinesAreRefused) {
  MachineRoute route;
  route.family = 6;
  route.table = 100;
  route.destination = "::";
  route.gateway = "fe80::1";
  route.device = "wlp2s0";
  route.metric = 600;
  route.protocol = 9;
  route.source = "2001:db8::5";
  // An IPv6 route in table 100 with a gateway, metric, protocol and source must read back equal,
  // field by field.
  EXPECT_EQ(MachineRouteOfText(MachineRouteText(route)), route);

  for (const char* bad : {
           "",
           "inet",
           "inet table 254 dst 0.0.0.0/0 via 0.0.0.0 dev eth0 metric 0 proto 0 scope 0 type 1 tos "
           "0",
           "inet table 254 dst 0.0.0.0/32 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 127.0.0.1/32 dev lo metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 10.0.0.0/8 dev eth0;reboot metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 10.0.0.0/33 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 255 dst 10.0.0.0/8 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 1.2.3/24 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 10.0.0.0/8 via 224.0.0.1 metric 0 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 10.0.0.0/8 dev eth0 metric -1 proto 0 scope 0 type 1 tos 0",
           "inet table 254 dst 10.0.0.0/8 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0 x 1",
           "inet6 table 254 dst 10.0.0.0/8 dev eth0 metric 0 proto 0 scope 0 type 1 tos 0",
       }) {
    SCOPED_TRACE(bad);
    // A refused line gives a result that tests false.
    EXPECT_FALSE(MachineRouteOfText(bad));
  }
}

}  // namespace
}  // namespace tarvo
