/*
 * Tests LockAtConnect, LockAtDisconnect and LockAtExit against SimNetTables, which starts with one
 * default route through kGatewayAddress on its ethernet link. Connect with the lock on removes
 * that default route and adds a /32 route to the server. Disconnect deletes only the server route,
 * and exit gives the default route back. The flags in session.changes record what the lock has
 * done, and later calls read them to decide what to undo. The fixture helpers read the route table
 * afresh on each call, so each check sees every change so far.
 */
#include "net/network_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "net/address_text.h"
#include "platform/sim/sim_net_tables.h"

namespace tarvo {
namespace {

constexpr char kServerA[] = "198.51.100.10";
constexpr char kServerB[] = "198.51.100.20";

class NetworkLockTest : public ::testing::Test {
 protected:
  std::vector<RouteRow> Routes() { return sim.ReadRouteTable().rows; }
  bool HasDefaultRoute() {
    auto rows = Routes();
    return std::any_of(rows.begin(), rows.end(),
                       [](const RouteRow& r) { return r.destination == 0 && r.mask == 0; });
  }
  std::optional<RouteRow> HostRoute(const char* server) {
    for (const RouteRow& r : Routes())
      if (r.destination == TextToIp(server) && r.mask == 0xFFFFFFFFu) return r;
    return std::nullopt;
  }
  // The optional is dereferenced without a check, so the sim must have an interface named
  // kEthernetName.
  uint32_t Eth() { return *sim.IndexOf(SimNetTables::kEthernetName); }

  SimNetTables sim;
  IpHelper helper{sim};
  Session session;
  RouteSteps steps{helper, session};
};

// After disconnect, defaultRouteRemoved stays true because only the server route is undone there.
TEST_F(NetworkLockTest, ConnectWithTheLockOnRemovesTheDefaultRouteAndKeepsTheServerReachable) {
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);
  EXPECT_TRUE(session.changes.defaultRouteRemoved);
  EXPECT_TRUE(session.changes.serverRouteAdded);
  EXPECT_FALSE(HasDefaultRoute());
  std::optional<RouteRow> host = HostRoute(kServerA);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->next_hop, TextToIp(SimNetTables::kGatewayAddress));
  EXPECT_EQ(host->index, Eth());

  LockAtDisconnect(steps, session);
  EXPECT_FALSE(session.changes.serverRouteAdded);
  EXPECT_TRUE(session.changes.defaultRouteRemoved);
  EXPECT_FALSE(HasDefaultRoute());
  EXPECT_FALSE(HostRoute(kServerA));
}

// No new delete call shows that the default route was not deleted again. The second server route
// still uses the gateway found at the first connect, although no default route remains to read it
// from.
TEST_F(NetworkLockTest, ASecondConnectReusesTheGatewayFoundTheFirstTime) {
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);
  LockAtDisconnect(steps, session);
  std::size_t deletes = sim.DeleteCalls();
  LockAtConnect(steps, session, kServerB);
  EXPECT_EQ(sim.DeleteCalls(), deletes);  // no second default-route deletion
  std::optional<RouteRow> host = HostRoute(kServerB);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->next_hop, TextToIp(SimNetTables::kGatewayAddress));
  EXPECT_FALSE(HostRoute(kServerA));
}

// The ReadMachineRoutes comparison also covers metric and protocol, which the RouteRow checks
// above leave out.
TEST_F(NetworkLockTest, TurningTheLockOffBringsTheDefaultRouteBackAtTheNextConnect) {
  const std::vector<MachineRoute> before = sim.ReadMachineRoutes().rows;
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);
  LockAtDisconnect(steps, session);
  session.preferences.networkLock = NetworkLock::Off;
  LockAtConnect(steps, session, kServerB);
  EXPECT_FALSE(session.changes.defaultRouteRemoved);
  EXPECT_FALSE(session.changes.serverRouteAdded);
  ASSERT_TRUE(HasDefaultRoute());
  RouteRow def = Routes().front();
  EXPECT_EQ(def.next_hop, TextToIp(SimNetTables::kGatewayAddress));
  EXPECT_EQ(def.index, Eth());
  // Exactly the route that was deleted: its metric and protocol too.
  EXPECT_EQ(sim.ReadMachineRoutes().rows, before);
  EXPECT_FALSE(HostRoute(kServerB));
}

// No disconnect ran, so serverRouteAdded is still set. The connect with the lock off must delete
// kServerA's route before giving the default route back.
TEST_F(NetworkLockTest, TurningTheLockOffWhileConnectedDeletesTheServerRouteAtTheNextConnect) {
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);  // no disconnect ran
  session.preferences.networkLock = NetworkLock::Off;
  LockAtConnect(steps, session, kServerB);
  EXPECT_FALSE(HostRoute(kServerA));
  EXPECT_FALSE(session.changes.serverRouteAdded);
  EXPECT_TRUE(HasDefaultRoute());
}

TEST_F(NetworkLockTest, ExitDeletesTheServerRouteAndRestoresTheDefaultRouteThroughTheSavedGateway) {
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);
  LockAtExit(steps, session);
  EXPECT_FALSE(HostRoute(kServerA));
  EXPECT_FALSE(session.changes.defaultRouteRemoved);
  ASSERT_TRUE(HasDefaultRoute());
  EXPECT_EQ(Routes().front().next_hop, TextToIp(SimNetTables::kGatewayAddress));
}

// The server route already went at disconnect, so exit makes no delete call and only recreates the
// default route.
TEST_F(NetworkLockTest, ExitWhileLockedAndDisconnectedOnlyRestoresTheDefaultRoute) {
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(steps, session, kServerA);
  LockAtDisconnect(steps, session);
  std::size_t deletes = sim.DeleteCalls();
  LockAtExit(steps, session);
  EXPECT_EQ(sim.DeleteCalls(), deletes);
  EXPECT_TRUE(HasDefaultRoute());
}

TEST_F(NetworkLockTest, WithTheLockOffOrUnsetNothingIsTouched) {
  // NotRead behaves like Off. The session is not reset between the two passes, which is only sound
  // because nothing may change in either pass.
  for (NetworkLock setting : {NetworkLock::Off, NetworkLock::NotRead}) {
    session.preferences.networkLock = setting;
    auto before = Routes();
    LockAtConnect(steps, session, kServerA);
    LockAtDisconnect(steps, session);
    LockAtExit(steps, session);
    EXPECT_EQ(Routes(), before) << static_cast<int>(setting);
    EXPECT_EQ(sim.CreateCalls() + sim.DeleteCalls(), 0u) << static_cast<int>(setting);
    EXPECT_FALSE(session.changes.defaultRouteRemoved);
    EXPECT_FALSE(session.changes.serverRouteAdded);
  }
}

// Empty gives a sim with no routes, so the route steps fail; the flags are set anyway and no route
// is created.
TEST_F(NetworkLockTest, FailedRouteStepsStillSetTheFlags) {
  SimNetTables bare{SimNetTables::Empty{}};  // no routes: the discovery raises
  IpHelper bare_helper{bare};
  RouteSteps bare_steps{bare_helper, session};
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(bare_steps, session, kServerA);
  EXPECT_TRUE(session.changes.defaultRouteRemoved);
  EXPECT_TRUE(session.changes.serverRouteAdded);
  EXPECT_TRUE(bare.ReadRouteTable().rows.empty());
}

// ppp0 exists only so the game route has a link to use. It is removed after exit so its own routes
// do not change the count. Metric and protocol are not compared because the client recreated the
// default route.
TEST_F(NetworkLockTest, GivingRoutesBackAtExitRemovesEverythingTheClientAdded) {
  auto before = Routes();
  session.service.bypassAddress = "203.0.113.9";
  session.preferences.networkLock = NetworkLock::On;
  AddBypassRouteOnce(steps, session);
  LockAtConnect(steps, session, kServerA);
  sim.AddPppLink("ppp0", SimAddress("10.8.0.2"), SimAddress("10.8.0.1"));
  steps.gameRoutes[0] = {"1.2.3.0", "255.255.255.0", "10.8.0.2"};
  AddGameRoutesOnce(steps, session);
  GiveRoutesBackAtExit(steps, session);
  sim.RemoveLink("ppp0");
  auto after = Routes();
  ASSERT_EQ(after.size(), before.size());
  // The default route is back through the same gateway and interface (made by the client now).
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].destination, before[i].destination);
    EXPECT_EQ(after[i].next_hop, before[i].next_hop);
    EXPECT_EQ(after[i].index, before[i].index);
  }
}

}  // namespace
}  // namespace tarvo
