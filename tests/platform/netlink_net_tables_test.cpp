/*
 * Runs the netlink-backed tables against the kernel inside the test's network namespace, set up
 * with ip commands, and compares what they read and write with what the ip tool shows. MakeMachine
 * builds an ethernet link with a gateway and a TUN link standing for the VPN, while small helpers
 * look up link indexes, count output lines and build route rows. The tests cover the text listings
 * an IpHelper bound to the tables produces, route creation and deletion with their refusals,
 * batches with a result per row, and an empty namespace.
 */
#include "platform/linux/netlink_net_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "net/address_text.h"
#include "net/gateway_mac.h"
#include "net/table_listings.h"
#include "platform/sim/sim_net_tables.h"
#include "support/netns.h"

namespace tarvo {
namespace {

using testing::Sh;

// A machine inside the test's namespace: ethernet "tv0" (a veth pair whose other end has no
// address) with 192.168.50.2/24, its gateway 192.168.50.1 in the ARP cache and a default route
// through it; and "ppp0", a TUN device standing for the VPN link, 10.8.0.2 peer 10.8.0.1.
void MakeMachine() {
  Sh("ip link add tv0 type veth peer name tv1");
  // The fixed address is the one the adapter line and GatewayMac are expected to show.
  Sh("ip link set tv0 address 02:00:00:00:00:0a");
  Sh("ip link set tv1 up && ip link set tv0 up");
  // brd + derives the broadcast address from the /24 prefix.
  Sh("ip addr add 192.168.50.2/24 brd + dev tv0");
  Sh("ip route add default via 192.168.50.1 dev tv0 metric 100");
  // The entry is forced to reachable so the ARP listing shows it as Dynamic.
  Sh("ip neigh replace 192.168.50.1 lladdr 02:00:00:00:00:01 dev tv0 nud reachable");
  // The TUN device has no carrier, so routes over it are listed as linkdown.
  Sh("ip tuntap add dev ppp0 mode tun");
  Sh("ip addr add 10.8.0.2 peer 10.8.0.1 dev ppp0");
  Sh("ip link set ppp0 up");
}

uint32_t IndexOf(const std::string& name) {
  // ip -o prints one line per link starting with "index:", so cutting at the first colon leaves
  // the index.
  return static_cast<uint32_t>(std::stoul(Sh("ip -o link show " + name + " | cut -d: -f1")));
}

// Counts newlines, which ip prints after each output line.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool Contains(const Listing& list, const std::string& line) {
  return std::find(list.begin(), list.end(), line) != list.end();
}

// Rows use the net-management protocol, which the kernel stores as the boot origin.
RouteRow Row(const char* destination, const char* mask, const char* next_hop, uint32_t index) {
  RouteRow row;
  row.destination = SimAddress(destination);
  row.mask = SimAddress(mask);
  row.next_hop = SimAddress(next_hop);
  row.index = index;
  row.type = kRouteTypeLocal;
  row.protocol = kRouteProtoNetmgmt;
  return row;
}

// Each listing is compared with the line count of the matching ip command and with exact lines
// that snprintf builds around the link index. Every adapter takes four lines, and the loopback is
// excluded, hence one link less. The kernel's own subnet and peer routes are listed as local with
// the own address as next hop.
TEST(NetlinkNetTablesTest, ListingsReadBackWhatIpShows) {
  TARVO_IN_NETNS({
    MakeMachine();
    NetlinkNetTables tables;
    IpHelper helper(tables);
    ASSERT_TRUE(helper.BindIpHelper());
    uint32_t tv0 = IndexOf("tv0"), ppp0 = IndexOf("ppp0");

    Listing adapters;
    ListAdapters(helper, &adapters);
    auto tv0_line = std::find(adapters.begin(), adapters.end(), "tv0|tv0|");
    ASSERT_NE(tv0_line, adapters.end());
    char expected_b[256];
    std::snprintf(
        expected_b, sizeof expected_b,
        "%8.8X|Ethernet|02-00-00-00-00-0A| 0|    192.168.50.1|                |                |"
        "                |IF_OPER_STATUS_NONE           ",
        tv0);
    EXPECT_EQ(*(tv0_line + 1), expected_b);
    EXPECT_EQ(*(tv0_line + 2), "1 IP Addresse(s): 192.168.50.2/255.255.255.0 | ");
    auto ppp_line = std::find(adapters.begin(), adapters.end(), "ppp0|ppp0|");
    ASSERT_NE(ppp_line, adapters.end());
    EXPECT_EQ((ppp_line + 1)->substr(8, 29), "|Tunnel|00-00-00-00-00-00| 0|");
    EXPECT_EQ(*(ppp_line + 2), "1 IP Addresse(s): 10.8.0.2/255.255.255.255 | ");
    // Every link but the loopback is an adapter.
    EXPECT_EQ(adapters.size(), 4 * (LineCount(Sh("ip -o link show")) - 1));

    Listing arp;
    ListArpCache(helper, &arp);
    char expected_arp[96];
    std::snprintf(expected_arp, sizeof expected_arp,
                  "%8X | 02-00-00-00-00-01 |  192.168. 50.  1|    Dynamic", tv0);
    EXPECT_TRUE(Contains(arp, expected_arp)) << arp.front();
    EXPECT_EQ(arp.size(), LineCount(Sh("ip -4 neigh show nud all")));

    Listing addresses;
    ListIpAddresses(helper, &addresses);
    EXPECT_EQ(addresses.size(), LineCount(Sh("ip -o -4 addr show")));
    char expected_tv0[96], expected_ppp[96];
    std::snprintf(expected_tv0, sizeof expected_tv0,
                  "%8.8X|192.168. 50.  2|255.255.255.  0|  1.  0.  0.  0|00065535", tv0);
    std::snprintf(expected_ppp, sizeof expected_ppp,
                  "%8.8X| 10.  8.  0.  2|255.255.255.255|  0.  0.  0.  0|00065535", ppp0);
    EXPECT_TRUE(Contains(addresses, expected_tv0));
    EXPECT_TRUE(Contains(addresses, expected_ppp));
    EXPECT_TRUE(
        Contains(addresses, "00000001|127.  0.  0.  1|255.  0.  0.  0|  0.  0.  0.  0|00065535"));

    Listing routes;
    ListRoutes(helper, &routes);
    EXPECT_EQ(routes.size(), LineCount(Sh("ip -4 route show table main")));
    char expected_default[160], expected_subnet[160], expected_peer[160];
    std::snprintf(expected_default, sizeof expected_default,
                  "  0.  0.  0.  0|  0.  0.  0.  0|192.168. 50.  1|%8.8X| remote|   00000|    "
                  "NETMGMT|        100",
                  tv0);
    std::snprintf(expected_subnet, sizeof expected_subnet,
                  "192.168. 50.  0|255.255.255.  0|192.168. 50.  2|%8.8X|  local|   00000|      "
                  "LOCAL|        00",
                  tv0);
    std::snprintf(expected_peer, sizeof expected_peer,
                  " 10.  8.  0.  1|255.255.255.255| 10.  8.  0.  2|%8.8X|  local|   00000|      "
                  "LOCAL|        00",
                  ppp0);
    ASSERT_FALSE(routes.empty());
    EXPECT_EQ(routes.front(), expected_default);
    EXPECT_TRUE(Contains(routes, expected_subnet));
    EXPECT_TRUE(Contains(routes, expected_peer));

    EXPECT_EQ(GatewayMac(helper), "02-00-00-00-00-0A");
  });
}

// CreateRoute returns 0 or an errno value, and each created route is checked against ip route
// show. Metric 42 and protocol 17 come out as metric 42 and proto static. The before and after
// comparison shows that refused rows leave the table unchanged.
TEST(NetlinkNetTablesTest, RouteRowsAreCreatedAndDeletedInTheKernelTable) {
  TARVO_IN_NETNS({
    MakeMachine();
    NetlinkNetTables tables;
    uint32_t tv0 = IndexOf("tv0"), ppp0 = IndexOf("ppp0");

    // A next hop that is the link's own address makes a route straight onto the link. (`ip route`
    // leaves out the origin "boot" of administrator-made routes; ppp0 has no carrier.)
    EXPECT_EQ(tables.CreateRoute(Row("1.2.3.0", "255.255.255.0", "10.8.0.2", ppp0)), 0);
    EXPECT_EQ(Sh("ip -4 route show 1.2.3.0/24"), "1.2.3.0/24 dev ppp0 scope link linkdown \n");
    EXPECT_EQ(tables.CreateRoute(Row("1.2.4.0", "255.255.255.0", "192.168.50.1", tv0)), 0);
    EXPECT_EQ(Sh("ip -4 route show 1.2.4.0/24"), "1.2.4.0/24 via 192.168.50.1 dev tv0 \n");
    RouteRow metric = Row("1.2.5.0", "255.255.255.0", "192.168.50.1", tv0);
    metric.metric[0] = 42;
    metric.protocol = 17;
    EXPECT_EQ(tables.CreateRoute(metric), 0);
    EXPECT_EQ(Sh("ip -4 route show 1.2.5.0/24"),
              "1.2.5.0/24 via 192.168.50.1 dev tv0 proto static metric 42 \n");

    struct Case {
      const char* name;
      RouteRow row;
      int result;
    } refused[] = {
        {"again", Row("1.2.3.0", "255.255.255.0", "10.8.0.2", ppp0), EEXIST},
        {"not found", Row("1.2.6.0", "255.255.255.0", "10.8.0.2", kInterfaceNotFound), ENODEV},
        {"vpn unset", Row("1.2.6.0", "255.255.255.0", "10.8.0.2", kVpnInterfaceUnset), ENODEV},
        {"interface 0", Row("1.2.6.0", "255.255.255.0", "0.0.0.0", 0), ENODEV},
        {"mask with holes", Row("1.2.6.0", "255.0.255.0", "10.8.0.2", ppp0), EINVAL},
        {"host bits", Row("1.2.6.1", "255.255.255.0", "10.8.0.2", ppp0), EINVAL},
    };
    std::string before = Sh("ip -4 route show");
    for (const Case& c : refused) EXPECT_EQ(tables.CreateRoute(c.row), c.result) << c.name;
    EXPECT_NE(tables.CreateRoute(Row("1.2.7.0", "255.255.255.0", "10.99.0.1", tv0)),
              0);  // gateway off-link
    EXPECT_EQ(Sh("ip -4 route show"), before);

    // Deleting the rows read back from the table; a second deletion fails.
    auto rows = tables.ReadRouteTable().rows;
    auto row = std::find_if(rows.begin(), rows.end(), [](const RouteRow& r) {
      return r.destination == SimAddress("1.2.3.0");
    });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->next_hop, SimAddress("10.8.0.2"));
    EXPECT_EQ(tables.DeleteRoute(*row), 0);
    EXPECT_EQ(tables.DeleteRoute(*row), ESRCH);
    EXPECT_EQ(Sh("ip -4 route show 1.2.3.0/24"), "");
  });
}

TEST(NetlinkNetTablesTest, BatchesReportEveryRowOnItsOwn) {
  TARVO_IN_NETNS({
    MakeMachine();
    NetlinkNetTables tables;
    uint32_t ppp0 = IndexOf("ppp0");
    std::vector<RouteRow> rows;
    for (int i = 0; i < 300; ++i) {
      // i / 256 and i % 256 give the third and fourth octets; i = 299 gives 20.1.1.43.
      std::string destination = "20.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
      rows.push_back(Row(destination.c_str(), "255.255.255.255", "10.8.0.2", ppp0));
    }
    rows[150].index = kInterfaceNotFound;  // refused before sending
    rows[200] = rows[10];                  // refused by the kernel: exists already
    std::size_t before = LineCount(Sh("ip -4 route show"));
    std::vector<int> results = tables.CreateRoutes(rows);
    ASSERT_EQ(results.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(results[i], i == 150 ? ENODEV : i == 200 ? EEXIST : 0) << i;
    EXPECT_EQ(LineCount(Sh("ip -4 route show")), before + 298);
    results = tables.DeleteRoutes(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(results[i], i == 150 ? ENODEV : i == 200 ? ESRCH : 0) << i;
    EXPECT_EQ(LineCount(Sh("ip -4 route show")), before);
  });
}

// A fresh namespace holds only the loopback, so each listing prints its empty message and
// GatewayMac returns an empty string.
TEST(NetlinkNetTablesTest, AnEmptyNamespaceHasNoAdaptersAndAnEmptyArpCache) {
  TARVO_IN_NETNS({
    NetlinkNetTables tables;
    IpHelper helper(tables);
    Listing adapters, arp, routes;
    ListAdapters(helper, &adapters);
    ListArpCache(helper, &arp);
    ListRoutes(helper, &routes);
    EXPECT_EQ(adapters, Listing{"no entries."});
    EXPECT_EQ(arp, Listing{" ARP-cache empty."});
    EXPECT_EQ(routes, Listing{"no entries."});  // the loopback's routes live in the local table
    EXPECT_EQ(GatewayMac(helper), "");
  });
}

}  // namespace
}  // namespace tarvo
