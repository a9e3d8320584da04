// The route steps and the local network lock against the real kernel routing table, inside a
// network namespace made by each test.
#include <gtest/gtest.h>

#include "net/network_lock.h"
#include "net/route_journal.h"
#include "net/route_steps.h"
#include "platform/linux/netlink_net_tables.h"
#include "platform/sim/memory_settings_store.h"
#include "support/netns.h"

namespace tarvo {
namespace {

using testing::Sh;

// kServer also has a user route of its own in the first test, and kClient is the local address
// DialUp gives ppp0; game routes use it as their gateway.
constexpr char kServer[] = "198.51.100.10";
constexpr char kOtherServer[] = "198.51.100.20";
constexpr char kBypass[] = "203.0.113.9";
constexpr char kClient[] = "10.8.0.2";

// Ethernet "tv0" (veth) 192.168.50.2/24 with a DHCP-style default route through 192.168.50.1.
void MakeMachine() {
  // A veth end only has carrier when its peer is up, so tv1 is raised first and routes on tv0 are
  // not marked linkdown.
  Sh("ip link add tv0 type veth peer name tv1");
  Sh("ip link set tv1 up && ip link set tv0 up");
  Sh("ip addr add 192.168.50.2/24 brd + dev tv0");
  // The protocol, source and metric are set so that AllRoutes prints them, and a restore that
  // loses any of them fails the before/after comparison.
  Sh("ip route add default via 192.168.50.1 dev tv0 proto dhcp src 192.168.50.2 metric 100");
}

// A second uplink "wl0" with its own default route (metric 600), an IPv6 default route, a
// default route in table 100 chosen by a rule, and another VPN's half-default routes.
void MakeBusyMachine() {
  MakeMachine();
  Sh("ip link add wl0 type veth peer name wl1 && ip link set wl1 up && ip link set wl0 up");
  Sh("ip addr add 192.168.60.2/24 dev wl0");
  Sh("ip route add default via 192.168.60.1 dev wl0 proto dhcp metric 600");
  // nodad makes the address usable at once instead of tentative, so the IPv6 default route can be
  // added straight away.
  Sh("ip -6 addr add 2001:db8::2/64 dev tv0 nodad");
  Sh("ip -6 route add default via 2001:db8::1 dev tv0 metric 1024");
  // A default route outside the main table, reached only through the rule; the journal restore
  // counts it separately from the main-table defaults.
  Sh("ip route add default via 192.168.60.1 dev wl0 table 100");
  Sh("ip rule add from 192.168.60.2 table 100");
  Sh("ip tuntap add dev tun9 mode tun && ip link set tun9 up");
  // Together the two /1 routes cover all of IPv4, but neither is a default route, so the lock must
  // leave them in place. Their /1 prefix is longer than /0, so the kernel prefers them for every
  // address.
  Sh("ip route add 0.0.0.0/1 dev tun9 && ip route add 128.0.0.0/1 dev tun9");
}

void DialUp() {
  Sh("ip tuntap add dev ppp0 mode tun");
  Sh(std::string("ip addr add ") + kClient + " peer 10.8.0.1 dev ppp0");
  Sh("ip link set ppp0 up");
}

// Returns the printed routes that match the selector, or an empty string when none match.
std::string Route(const std::string& selector) {
  return Sh("ip -4 route show " + selector);
}

// Every table of both families, without the local, broadcast, multicast and anycast entries the
// kernel makes for addresses; this text is compared before and after a test to prove an exact
// restore.
std::string AllRoutes() {
  return Sh(
      "ip -4 route show table all | grep -v '^local\\|^broadcast'; "
      "ip -6 route show table all | grep -v '^local\\|^multicast\\|^anycast'");
}

// Members initialize in declaration order, so tables, session and settings come before the helper,
// journal and steps that keep references to them. The journal is attached in the constructor so
// that every step notes its change.
struct KernelFixture {
  NetlinkNetTables tables;
  IpHelper helper{tables};
  Session session;
  MemorySettingsStore settings;
  RouteJournal journal{settings};
  RouteSteps steps{helper, session};
  KernelFixture() { steps.KeepJournal(&journal); }
};

TEST(KernelRoutesTest, BypassGameAndServerRoutesComeAndGoAndOnlyTheirOwn) {
  TARVO_IN_NETNS({
    MakeMachine();
    DialUp();
    // The user's own routes to destinations the client also routes.
    Sh("ip route add 1.2.3.0/24 via 192.168.50.1 dev tv0 metric 50");
    Sh("ip route add 198.51.100.10 via 192.168.50.1 dev tv0 metric 7");
    const std::string before = AllRoutes();
    KernelFixture f;
    f.session.service.bypassAddress = kBypass;

    ASSERT_TRUE(f.steps.AddBypassRoute());
    EXPECT_EQ(Route(kBypass), "203.0.113.9 via 192.168.50.1 dev tv0 proto static \n");

    f.steps.gameRoutes[0] = {"1.2.3.0", "255.255.255.0", kClient};
    f.steps.gameRoutes[1] = {"5.6.0.0", "255.255.0.0", kClient};
    f.steps.gameRoutes[2] = {"0.0.0.0", "0.0.0.0", kClient};
    f.steps.gameRoutes[3] = {"127.0.0.0", "255.0.0.0", kClient};
    f.steps.gameRoutes[19999] = {"9.9.9.9", "255.255.255.255", kClient};
    auto skipped = f.steps.AddGameRoutes();
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].fault, RouteEntryFault::DefaultRoute);
    EXPECT_EQ(skipped[1].fault, RouteEntryFault::Loopback);
    EXPECT_EQ(Route("dev ppp0 proto static"),
              "1.2.3.0/24 scope link linkdown \n"
              "5.6.0.0/16 scope link linkdown \n"
              "9.9.9.9 scope link linkdown \n");

    ASSERT_TRUE(f.steps.AddServerRoute(f.steps.PathTo(kServer)));
    f.steps.DeleteGameRoutes();
    f.steps.DeleteBypassRoute();
    f.steps.DeleteServerRoute();
    EXPECT_EQ(AllRoutes(), before);
    EXPECT_TRUE(f.journal.Read().Empty());
  });
}

TEST(KernelRoutesTest, TheLockTakesEveryDefaultRouteAndGivesEachBackExactly) {
  TARVO_IN_NETNS({
    MakeBusyMachine();
    const std::string before = AllRoutes();
    KernelFixture f;
    f.session.preferences.networkLock = NetworkLock::On;

    LockAtConnect(f.steps, f.session, kServer);
    const std::string locked = AllRoutes();
    EXPECT_EQ(locked.find("default"), std::string::npos) << locked;
    EXPECT_NE(locked.find("0.0.0.0/1 dev tun9"), std::string::npos) << locked;
    EXPECT_NE(locked.find("128.0.0.0/1 dev tun9"), std::string::npos) << locked;
    // The server by the way the kernel chose before: the tunnel's half-default.
    EXPECT_EQ(Route(kServer), "198.51.100.10 dev tun9 proto static scope link linkdown \n");
    LockAtDisconnect(f.steps, f.session);
    EXPECT_EQ(Route(kServer), "");

    LockAtExit(f.steps, f.session);
    EXPECT_EQ(AllRoutes(), before);
    EXPECT_TRUE(f.journal.Read().Empty());
  });
}

// The /32 address gives wan0 no subnet, so the kernel path has neither a gateway nor a neighbour,
// and the server route is device-only. The second connect finds no default route left, so its path
// must come from the route that was taken away.
TEST(KernelRoutesTest, ServerRouteFollowsTheKernelWithOrWithoutAGatewayOrNeighbour) {
  TARVO_IN_NETNS({
    // A gateway-less default route (as PPPoE or mobile broadband make), no neighbour entries.
    Sh("ip link add wan0 type veth peer name wan1 && ip link set wan1 up && ip link set wan0 up");
    Sh("ip addr add 100.64.0.2/32 dev wan0");
    Sh("ip route add default dev wan0 proto static metric 10");
    const std::string before = AllRoutes();
    KernelFixture f;
    f.session.preferences.networkLock = NetworkLock::On;
    LockAtConnect(f.steps, f.session, kServer);
    EXPECT_EQ(Route("default"), "");
    EXPECT_EQ(Route(kServer), "198.51.100.10 dev wan0 proto static scope link \n");
    LockAtDisconnect(f.steps, f.session);

    // The next line's server while the default routes are gone: by the deleted route's way.
    LockAtConnect(f.steps, f.session, kOtherServer);
    EXPECT_EQ(Route(kOtherServer), "198.51.100.20 dev wan0 proto static scope link \n");
    LockAtExit(f.steps, f.session);
    EXPECT_EQ(AllRoutes(), before);
  });
}

// The server route is added while the defaults still exist, so it takes the tun9 path. pppd's
// default route on ppp0 disappears with the link before the defaults are brought back, and the
// table must still match exactly.
TEST(KernelRoutesTest, AllTrafficSetsTheDefaultRoutesAsideAndBringsThemBackExactly) {
  TARVO_IN_NETNS({
    MakeBusyMachine();
    const std::string before = AllRoutes();
    KernelFixture f;
    f.session.service.bypassAddress = kBypass;
    AddBypassRouteOnce(f.steps, f.session);
    AddTunnelServerRoute(f.steps, f.session, kServer);
    f.steps.SetDefaultRoutesAsideForTunnel();
    EXPECT_EQ(Route("default"), "");
    EXPECT_EQ(Route(kServer), "198.51.100.10 dev tun9 proto static scope link linkdown \n");
    DialUp();
    Sh("ip route add default dev ppp0");  // what pppd adds with defaultroute
    Sh("ip link del ppp0");               // the link ends, and its route with it
    LockAtDisconnect(f.steps, f.session);
    f.steps.BringDefaultRoutesBackFromTunnel();
    GiveRoutesBackAtExit(f.steps, f.session);
    EXPECT_EQ(AllRoutes(), before);
    EXPECT_TRUE(f.journal.Read().Empty());
  });
}

// Both defaults have metric 0. Exit runs while pppd's default route on ppp0 still exists, and once
// ppp0 is deleted the table must equal the starting one.
TEST(KernelRoutesTest, ARouteThatCameBackBesidePppdsDefaultRouteIsAddedAfterIt) {
  TARVO_IN_NETNS({
    MakeMachine();
    Sh("ip route del default && ip route add default via 192.168.50.1 dev tv0");  // metric 0
    const std::string before = AllRoutes();
    KernelFixture f;
    f.session.preferences.networkLock = NetworkLock::On;
    LockAtConnect(f.steps, f.session, kServer);
    DialUp();
    Sh("ip route add default dev ppp0");  // pppd's, metric 0 as well
    LockAtExit(f.steps, f.session);       // the link still up
    Sh("ip link del ppp0");
    EXPECT_EQ(AllRoutes(), before);
  });
}

// The fixture's journal values are copied into a separate store, and its routes are not undone
// when it goes out of scope. The key is created first so the copied values have somewhere to go.
// The fresh RouteSteps has no session state, so the restore relies on the journal alone. It
// removes three routes (bypass, server, game) and puts back four (the two main defaults, the table
// 100 default and the IPv6 default).
TEST(KernelRoutesTest, RestoreFromTheJournalAloneGivesTheTableBack) {
  TARVO_IN_NETNS({
    MakeBusyMachine();
    DialUp();
    const std::string before = AllRoutes();
    MemorySettingsStore settings;
    settings.CreateKey(SettingsRoot::LocalMachine, route_journal::kKey);
    {
      KernelFixture f;  // the killed run
      f.session.preferences.networkLock = NetworkLock::On;
      f.session.service.bypassAddress = kBypass;
      AddBypassRouteOnce(f.steps, f.session);
      LockAtConnect(f.steps, f.session, kServer);
      f.steps.gameRoutes[0] = {"1.2.3.0", "255.255.255.0", kClient};
      f.steps.AddGameRoutes();
      for (const std::string& name :
           f.settings.ValueNames(SettingsRoot::LocalMachine, route_journal::kKey))
        settings.Write(SettingsRoot::LocalMachine, route_journal::kKey, name,
                       *f.settings.Read(SettingsRoot::LocalMachine, route_journal::kKey, name));
    }
    ASSERT_NE(AllRoutes(), before);
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Session session;
    RouteSteps steps(helper, session);
    RouteJournal journal(settings);
    steps.KeepJournal(&journal);
    RouteJournal::Restored restored = journal.GiveBack(steps);
    EXPECT_TRUE(restored.Complete());
    EXPECT_EQ(restored.routesRemoved, 3u);  // bypass, server, game
    EXPECT_EQ(restored.routesPutBack, 4u);  // main twice, table 100, IPv6
    EXPECT_EQ(AllRoutes(), before);
    EXPECT_TRUE(journal.Read().Empty());
    EXPECT_TRUE(journal.GiveBack(steps).Nothing()) << "a second restore changes nothing";
  });
}

}  // namespace
}  // namespace tarvo
