#include "net/route_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fixed_net_tables.h"
#include "net/address_text.h"
#include "platform/sim/sim_net_tables.h"

namespace tarvo {
namespace {

using testing::FixedNetTables;
using testing::Ip;

constexpr char kClient[] = "10.8.0.2";
constexpr char kServerEnd[] = "10.8.0.1";

std::vector<RouteRow> Routes(NetTables& tables) {
  return tables.ReadRouteTable().rows;
}

std::optional<RouteRow> FindRoute(const std::vector<RouteRow>& rows, const std::string& destination,
                                  const std::string& mask) {
  for (const RouteRow& r : rows)
    if (r.destination == TextToIp(destination) && r.mask == TextToIp(mask)) return r;
  return std::nullopt;
}

class SimRouteStepsTest : public ::testing::Test {
 protected:
  SimRouteStepsTest() { session.BypassIp = "203.0.113.9"; }
  uint32_t Eth() { return *sim.IndexOf(SimNetTables::kEthernetName); }
  uint32_t DialUp() { return sim.AddPppLink("ppp0", SimAddress(kClient), SimAddress(kServerEnd)); }

  SimNetTables sim;
  IpHelper helper{sim};
  Session session;
  RouteSteps steps{helper, session};
};

TEST_F(SimRouteStepsTest, ListsStartEmptyAtFullCapacity) {
  for (const Tmyrouters* list : {&steps.routerlist, &steps.routerlist2, &steps.routerlistdef,
                                 &steps.routerlistdef2, &steps.routerlistip}) {
    ASSERT_EQ(list->size(), kRouteListCapacity);
    EXPECT_TRUE(std::all_of(list->begin(), list->end(),
                            [](const Tmyrouter& e) { return e.destionation.empty(); }));
  }
  EXPECT_EQ(steps.routergwdef, "");
  EXPECT_EQ(steps.ifindexdef, 0u);
}

TEST_F(SimRouteStepsTest, BypassRouteGoesThroughTheOwnGatewayAndIsDeletedAgain) {
  steps.PrepareBypassRoute();
  EXPECT_EQ(steps.routergwdef, SimNetTables::kGatewayAddress);
  EXPECT_EQ(steps.ifindexdef, Eth());
  EXPECT_EQ(steps.routerlist2[0].destionation, session.BypassIp);
  EXPECT_EQ(steps.routerlist2[0].mask, kHostMask);
  EXPECT_EQ(steps.routerlist2[0].gateway, SimNetTables::kGatewayAddress);

  steps.AddBypassRoute();
  std::optional<RouteRow> bypass = FindRoute(Routes(sim), session.BypassIp, kHostMask);
  ASSERT_TRUE(bypass);
  EXPECT_EQ(bypass->next_hop, TextToIp(SimNetTables::kGatewayAddress));
  EXPECT_EQ(bypass->index, Eth());
  EXPECT_EQ(bypass->type, kRouteTypeRemote);
  EXPECT_EQ(bypass->protocol, 15u);    // from the template: the DHCP-made default route
  EXPECT_EQ(bypass->metric[0], 100u);  // the template's metric

  steps.DeleteBypassRoute();
  EXPECT_FALSE(FindRoute(Routes(sim), session.BypassIp, kHostMask));
  EXPECT_TRUE(FindRoute(Routes(sim), "0.0.0.0", "0.0.0.0"));
}

TEST_F(SimRouteStepsTest, GameRoutesGoStraightOntoTheVpnLinkAndSkipGaps) {
  uint32_t ppp = DialUp();
  steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};
  steps.routerlist[7] = {"5.6.0.0", "255.255.0.0", kClient};
  steps.routerlist[kRouteListCapacity - 1] = {"9.9.9.9", kHostMask, kClient};
  steps.AddGameRoutes();
  auto rows = Routes(sim);
  for (const char* destination : {"1.2.3.0", "5.6.0.0", "9.9.9.9"}) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const RouteRow& r) {
      return r.destination == TextToIp(destination);
    });
    ASSERT_NE(it, rows.end()) << destination;
    EXPECT_EQ(it->index, ppp);
    EXPECT_EQ(it->next_hop, TextToIp(kClient));  // own address: a route without gateway
    EXPECT_EQ(it->type, kRouteTypeLocal);
  }
  steps.DeleteGameRoutes();
  EXPECT_EQ(Routes(sim).size(), rows.size() - 3);
}

TEST_F(SimRouteStepsTest, NothingIsAddedWhenEntryZeroIsFree) {
  DialUp();
  steps.routerlist[1] = {"1.2.3.0", "255.255.255.0", kClient};
  auto before = Routes(sim);
  steps.AddGameRoutes();
  EXPECT_EQ(Routes(sim), before);
  EXPECT_EQ(sim.CreateCalls(), 0u);
}

TEST_F(SimRouteStepsTest, GameRoutesWithoutTheVpnAddressAreRefused) {
  steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};  // no link holds the address
  auto before = Routes(sim);
  steps.AddGameRoutes();
  EXPECT_EQ(sim.CreateCalls(), 1u);
  EXPECT_EQ(Routes(sim), before);
}

TEST_F(SimRouteStepsTest, DeleteMatchesTheDestinationOnly) {
  uint32_t ppp = DialUp();
  // A route the machine had before, to a destination a game also uses, on another interface
  // and with another mask.
  RouteFact own;
  own.destination = SimAddress("1.2.3.0");
  own.prefix_length = 25;
  own.oif = Eth();
  own.gateway = SimAddress("192.168.1.1");
  own.type = 1;  // RTN_UNICAST
  sim.AddRouteFact(own);
  steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};
  steps.AddGameRoutes();
  auto added = Routes(sim);
  ASSERT_EQ(std::count_if(added.begin(), added.end(),
                          [](const RouteRow& r) { return r.destination == TextToIp("1.2.3.0"); }),
            2);
  steps.DeleteGameRoutes();
  auto rows = Routes(sim);
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                           [](const RouteRow& r) { return r.destination == TextToIp("1.2.3.0"); }));
  EXPECT_TRUE(
      std::any_of(rows.begin(), rows.end(), [&](const RouteRow& r) { return r.index == ppp; }));
}

TEST_F(SimRouteStepsTest, DeleteDefaultRoutesRemovesEveryDefaultRoute) {
  uint32_t ppp = DialUp();
  RouteFact vpn_default;
  vpn_default.oif = ppp;
  vpn_default.priority = 5;
  vpn_default.type = 1;  // RTN_UNICAST
  sim.AddRouteFact(vpn_default);
  steps.PrepareDefaultRoute();
  steps.DeleteDefaultRoutes();
  auto rows = Routes(sim);
  EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                           [](const RouteRow& r) { return r.destination == 0 && r.mask == 0; }));
}

TEST_F(SimRouteStepsTest, DeletingRoutesThatNeverReachedTheTableChangesNothing) {
  steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};
  auto before = Routes(sim);
  steps.DeleteGameRoutes();
  EXPECT_EQ(Routes(sim), before);
  EXPECT_EQ(sim.DeleteCalls(), 0u);
}

TEST_F(SimRouteStepsTest, AGatewayMissingFromTheArpCacheLeavesTheSentinelAndRoutesFail) {
  SimNetTables bare{SimNetTables::Empty{}};
  uint32_t eth = bare.AddLink("eth0", 1 /* ARPHRD_ETHER */, HardwareAddress{});
  bare.AddAddress(eth, SimAddress("192.168.7.2"), 24);
  RouteFact def;
  def.oif = eth;
  def.gateway = SimAddress("192.168.7.1");
  def.type = 1;
  bare.AddRouteFact(def);
  IpHelper bare_helper{bare};
  RouteSteps bare_steps{bare_helper, session};
  bare_steps.PrepareDefaultRoute();
  EXPECT_EQ(bare_steps.routergwdef, "192.168.7.1");
  EXPECT_EQ(bare_steps.ifindexdef, kInterfaceNotFound);
  bare_steps.PrepareServerRoute("198.51.100.4");
  auto before = Routes(bare);
  bare_steps.AddServerRoute();
  bare_steps.PrepareRestoreRoute();
  bare_steps.RestoreDefaultRoute();
  EXPECT_EQ(bare.CreateCalls(), 2u);
  EXPECT_EQ(Routes(bare), before);
}

TEST_F(SimRouteStepsTest, FailedDiscoveryKeepsInitialValuesAndTheServerRouteFailsSilently) {
  SimNetTables bare{SimNetTables::Empty{}};
  bare.AddLink("eth0", 1 /* ARPHRD_ETHER */, HardwareAddress{});
  IpHelper bare_helper{bare};
  RouteSteps bare_steps{bare_helper, session};
  EXPECT_THROW(bare_steps.PrepareDefaultRoute(), RouteDiscoveryError);
  EXPECT_EQ(bare_steps.routergwdef, "");
  EXPECT_EQ(bare_steps.ifindexdef, 0u);
  EXPECT_TRUE(bare_steps.routerlistdef[0].destionation.empty());
  bare_steps.PrepareServerRoute("198.51.100.4");
  EXPECT_EQ(bare_steps.routerlistip[0].gateway, "");
  bare_steps.AddServerRoute();  // next hop 0.0.0.0 on interface 0
  EXPECT_EQ(bare.CreateCalls(), 1u);
  EXPECT_TRUE(Routes(bare).empty());

  // An unreadable table makes the discovery raise too.
  bare.FailOpen(EACCES);
  IpHelper unbound{bare};
  RouteSteps unbound_steps{unbound, session};
  EXPECT_THROW(unbound_steps.PrepareBypassRoute(), RouteDiscoveryError);
}

TEST_F(SimRouteStepsTest, DiscoveryWithoutADefaultRouteKeepsTheSavedGateway) {
  steps.PrepareDefaultRoute();
  steps.DeleteDefaultRoutes();
  ASSERT_FALSE(FindRoute(Routes(sim), "0.0.0.0", "0.0.0.0"));
  // The first route is now the subnet route, whose next hop is the machine's own address.
  steps.PrepareBypassRoute();
  EXPECT_EQ(steps.routergwdef, SimNetTables::kGatewayAddress);
  EXPECT_EQ(steps.ifindexdef, Eth());
  EXPECT_EQ(steps.routerlist2[0].gateway, SimNetTables::kGatewayAddress);
  steps.AddBypassRoute();
  EXPECT_TRUE(FindRoute(Routes(sim), session.BypassIp, kHostMask));
}

TEST_F(SimRouteStepsTest, FlagHelpersSetFlagsOnlyWhenTheStepsRan) {
  AddBypassRouteOnce(steps, session);
  EXPECT_TRUE(session.BypassRouteAdded);
  std::size_t creates = sim.CreateCalls();
  AddBypassRouteOnce(steps, session);  // once per run
  EXPECT_EQ(sim.CreateCalls(), creates);

  Session other;
  SimNetTables bare{SimNetTables::Empty{}};
  IpHelper bare_helper{bare};
  RouteSteps bare_steps{bare_helper, other};
  AddBypassRouteOnce(bare_steps, other);  // the discovery raises: flag left as it was
  EXPECT_FALSE(other.BypassRouteAdded);

  DialUp();
  steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};
  AddGameRoutesOnce(steps, session);
  EXPECT_TRUE(session.GameRoutesAdded);
  EXPECT_TRUE(FindRoute(Routes(sim), "1.2.3.0", "255.255.255.0"));
  DeleteGameRoutesAtDisconnect(steps, session);
  EXPECT_FALSE(session.GameRoutesAdded);
  EXPECT_FALSE(FindRoute(Routes(sim), "1.2.3.0", "255.255.255.0"));
}

// Row-level rules, on fixed rows.
class FixedRouteStepsTest : public ::testing::Test {
 protected:
  FixedRouteStepsTest() {
    template_row.destination = 0;
    template_row.policy = 7;
    template_row.next_hop = Ip(192, 168, 1, 1);
    template_row.index = 2;
    template_row.type = kRouteTypeRemote;
    template_row.protocol = 17;
    template_row.age = 9;
    template_row.next_hop_as = 11;
    template_row.metric = {5, 6, 7, 8, 9};
    tables.routes = {template_row};
    tables.arp = {{0x2B, {}, Ip(192, 168, 1, 1), kArpDynamic}};
    tables.addresses = {{Ip(10, 8, 0, 2), 0x1C, 0xFFFFFFFFu, 0, kReassemblySize}};
    session.BypassIp = "203.0.113.9";
  }
  RouteRow template_row;
  FixedNetTables tables;
  IpHelper helper{tables};
  Session session;
  RouteSteps steps{helper, session};
};

TEST_F(FixedRouteStepsTest, EachAddStepBuildsItsRowsFromTheTemplate) {
  struct Case {
    const char* name;
    void (RouteSteps::*add)();
    Tmyrouters RouteSteps::*list;
    uint32_t index, type, protocol;
  } cases[] = {
      {"game", &RouteSteps::AddGameRoutes, &RouteSteps::routerlist, 0x1C, kRouteTypeLocal, 17},
      {"bypass", &RouteSteps::AddBypassRoute, &RouteSteps::routerlist2, 0x2B, kRouteTypeRemote, 17},
      {"restore", &RouteSteps::RestoreDefaultRoute, &RouteSteps::routerlistdef2, 0x33,
       kRouteTypeLocal, kRouteProtoNetmgmt},
      {"server", &RouteSteps::AddServerRoute, &RouteSteps::routerlistip, 0x33, kRouteTypeLocal,
       kRouteProtoNetmgmt},
  };
  steps.ifindexdef = 0x33;
  for (const Case& c : cases) {
    tables.created.clear();
    Tmyrouters& list = steps.*c.list;
    ClearDestinations(list);
    list[0] = {"10.20.30.0", "255.255.255.0",
               c.name == std::string("bypass") ? "192.168.1.1" : "10.8.0.2"};
    list[3] = {"not an address", "255.255.255.0", "10.8.0.2"};  // tried as a route to 0.0.0.0
    (steps.*c.add)();
    ASSERT_EQ(tables.created.size(), 2u) << c.name;
    const RouteRow& row = tables.created[0];
    EXPECT_EQ(row.destination, Ip(10, 20, 30, 0)) << c.name;
    EXPECT_EQ(row.mask, Ip(255, 255, 255, 0)) << c.name;
    EXPECT_EQ(row.next_hop, TextToIp(list[0].gateway)) << c.name;
    EXPECT_EQ(row.index, c.index) << c.name;
    EXPECT_EQ(row.type, c.type) << c.name;
    EXPECT_EQ(row.protocol, c.protocol) << c.name;
    EXPECT_EQ(row.policy, 7u) << c.name;
    EXPECT_EQ(row.age, 9u) << c.name;
    EXPECT_EQ(row.next_hop_as, 11u) << c.name;
    EXPECT_EQ(row.metric, (std::array<uint32_t, 5>{5, 6, 7, 8, 9})) << c.name;
    EXPECT_EQ(tables.created[1].destination, 0u) << c.name;
  }
}

TEST_F(FixedRouteStepsTest, AnEmptyTableGivesAPlainTemplate) {
  tables.routes.clear();
  steps.routerlist[0] = {"10.20.30.0", "255.255.255.0", "10.8.0.2"};
  steps.AddGameRoutes();
  ASSERT_EQ(tables.created.size(), 1u);
  EXPECT_EQ(tables.created[0].protocol, kRouteProtoNetmgmt);
  EXPECT_EQ(tables.created[0].metric, (std::array<uint32_t, 5>{}));
  EXPECT_EQ(tables.created[0].policy, 0u);
}

TEST_F(FixedRouteStepsTest, ATableThatCannotBeAskedForStopsAddAndDelete) {
  tables.status = ReadStatus::QueryFailed;
  steps.routerlist[0] = {"0.0.0.0", "0.0.0.0", "10.8.0.2"};
  steps.AddGameRoutes();
  steps.DeleteGameRoutes();
  EXPECT_TRUE(tables.created.empty());
  EXPECT_TRUE(tables.deleted.empty());
}

TEST_F(FixedRouteStepsTest, DeleteRemovesARowOncePerMatchingEntryInTableOrder) {
  RouteRow a;
  a.destination = Ip(1, 1, 1, 0);
  a.type = 9;       // beyond the type table: deleted as 0
  a.protocol = 40;  // beyond the protocol table: deleted as 0
  RouteRow b;
  b.destination = Ip(2, 2, 2, 0);
  b.type = kRouteTypeRemote;
  b.protocol = 17;
  RouteRow a2 = a;
  a2.mask = Ip(255, 255, 255, 0);
  a2.index = 4;
  tables.routes = {b, a, a2};
  steps.routerlist[0] = {"1.1.1.0", "255.255.255.0", "x"};
  steps.routerlist[5] = {"2.2.2.0", "255.255.255.0", "x"};
  steps.routerlist[9] = {"1.1.1.0", "255.255.0.0", "y"};
  steps.routerlist[12] = {"3.3.3.0", "255.255.255.0", "x"};
  steps.DeleteGameRoutes();
  RouteRow a_guarded = a, a2_guarded = a2;
  a_guarded.type = a2_guarded.type = 0;
  a_guarded.protocol = a2_guarded.protocol = 0;
  std::vector<RouteRow> expected = {b, a_guarded, a_guarded, a2_guarded, a2_guarded};
  EXPECT_EQ(tables.deleted, expected);
}

}  // namespace
}  // namespace tarvo
