// The route steps and the local network lock against the real kernel routing table, inside a
// network namespace made by each test.
#include <gtest/gtest.h>

#include "net/network_lock.h"
#include "net/route_steps.h"
#include "platform/linux/netlink_net_tables.h"
#include "support/netns.h"

namespace tarvo {
namespace {

using testing::Sh;

constexpr char kServer[] = "198.51.100.10";
constexpr char kOtherServer[] = "198.51.100.20";
constexpr char kBypass[] = "203.0.113.9";
constexpr char kClient[] = "10.8.0.2";

// Ethernet "tv0" (veth) 192.168.50.2/24 with its gateway 192.168.50.1 in the ARP cache and the
// default route through it; "ppp0", a TUN device standing for the VPN link.
void MakeMachine() {
  Sh("ip link add tv0 type veth peer name tv1");
  Sh("ip link set tv1 up && ip link set tv0 up");
  Sh("ip addr add 192.168.50.2/24 brd + dev tv0");
  Sh("ip route add default via 192.168.50.1 dev tv0 proto dhcp metric 100");
  Sh("ip neigh replace 192.168.50.1 lladdr 02:00:00:00:00:01 dev tv0 nud reachable");
}

void DialUp() {
  Sh("ip tuntap add dev ppp0 mode tun");
  Sh(std::string("ip addr add ") + kClient + " peer 10.8.0.1 dev ppp0");
  Sh("ip link set ppp0 up");
}

std::string Route(const std::string& selector) {
  return Sh("ip -4 route show " + selector);
}

TEST(KernelRoutesTest, BypassGameServerAndDefaultRoutesComeAndGo) {
  TARVO_IN_NETNS({
    MakeMachine();
    DialUp();
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Session session;
    session.BypassIp = kBypass;
    RouteSteps steps(helper, session);

    steps.PrepareBypassRoute();
    EXPECT_EQ(steps.routergwdef, "192.168.50.1");
    steps.AddBypassRoute();
    EXPECT_EQ(Route(kBypass), "203.0.113.9 via 192.168.50.1 dev tv0 proto dhcp metric 100 \n");

    steps.routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient};
    steps.routerlist[1] = {"5.6.0.0", "255.255.0.0", kClient};
    steps.routerlist[19999] = {"9.9.9.9", "255.255.255.255", kClient};
    steps.AddGameRoutes();
    EXPECT_EQ(Route("dev ppp0 proto dhcp"),
              "1.2.3.0/24 scope link metric 100 linkdown \n"
              "5.6.0.0/16 scope link metric 100 linkdown \n"
              "9.9.9.9 scope link metric 100 linkdown \n");
    steps.DeleteGameRoutes();
    EXPECT_EQ(Route("dev ppp0 proto dhcp"), "");
    steps.DeleteBypassRoute();
    EXPECT_EQ(Route(kBypass), "");

    steps.PrepareServerRoute(kServer);
    steps.AddServerRoute();
    EXPECT_EQ(Route(kServer), "198.51.100.10 via 192.168.50.1 dev tv0 metric 100 \n");
    steps.DeleteServerRoute();
    EXPECT_EQ(Route(kServer), "");

    steps.PrepareDefaultRoute();
    steps.DeleteDefaultRoutes();
    EXPECT_EQ(Route("default"), "");
    steps.PrepareRestoreRoute();
    steps.RestoreDefaultRoute();
    // The template row is now the subnet route, with its metric.
    EXPECT_EQ(Route("default"), "default via 192.168.50.1 dev tv0 \n");
  });
}

TEST(KernelRoutesTest, TwoDefaultRoutesAreBothDeleted) {
  TARVO_IN_NETNS({
    MakeMachine();
    DialUp();
    Sh("ip route add default dev ppp0 metric 5");
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Session session;
    RouteSteps steps(helper, session);
    steps.PrepareDefaultRoute();
    steps.DeleteDefaultRoutes();
    EXPECT_EQ(Route("default"), "");
  });
}

TEST(KernelRoutesTest, LockOnConnectDisconnectLeavesNoDefaultAndNoServerRoute) {
  TARVO_IN_NETNS({
    MakeMachine();
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Session session;
    session.LocalLockOn = kLocalLockOn;
    RouteSteps steps(helper, session);

    LockAtConnect(steps, session, kServer);
    EXPECT_EQ(Route("default"), "");
    EXPECT_EQ(Route(kServer), "198.51.100.10 via 192.168.50.1 dev tv0 \n");
    DialUp();
    LockAtDisconnect(steps, session);
    Sh("ip link del ppp0");
    EXPECT_EQ(Route("default"), "");
    EXPECT_EQ(Route(kServer), "");

    // The next line's server is reached through the gateway found before the first dial.
    LockAtConnect(steps, session, kOtherServer);
    EXPECT_EQ(Route(kOtherServer), "198.51.100.20 via 192.168.50.1 dev tv0 \n");
    LockAtDisconnect(steps, session);
    EXPECT_EQ(Route(kOtherServer), "");
    EXPECT_EQ(Route("default"), "");
  });
}

TEST(KernelRoutesTest, ExitRestoresTheDefaultRouteThroughTheSavedGateway) {
  TARVO_IN_NETNS({
    MakeMachine();
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Session session;
    session.LocalLockOn = kLocalLockOn;
    session.BypassIp = kBypass;
    RouteSteps steps(helper, session);

    LockAtConnect(steps, session, kServer);
    // A later connect in all-traffic mode: the bypass route still finds the saved gateway.
    AddBypassRouteOnce(steps, session);
    EXPECT_EQ(Route(kBypass), "203.0.113.9 via 192.168.50.1 dev tv0 \n");
    GiveRoutesBackAtExit(steps, session);
    EXPECT_EQ(Route(kServer), "");
    EXPECT_EQ(Route(kBypass), "");
    EXPECT_EQ(Route("default"), "default via 192.168.50.1 dev tv0 \n");
    EXPECT_FALSE(session.DefaultRouteRemoved);
  });
}

}  // namespace
}  // namespace tarvo
