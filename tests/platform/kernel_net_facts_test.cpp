/*
 * Checks the pure translations between kernel network facts and the table rows the rest of the
 * code uses, then the simulated tables that rely on them. Link hardware types and kinds become
 * interface type numbers, neighbour states become ARP entry types, and route origins map to
 * protocol numbers and back. Kernel routes become sorted route rows, and route rows are checked
 * and turned back into kernel routes. Adapter names round-trip through an escaped registry form.
 * The SimNetTables fixture then covers the demo machine, route creation and deletion, and a
 * dial-up link that takes its routes with it when removed.
 */
#include "platform/kernel_net_facts.h"

#include <gtest/gtest.h>
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <cerrno>

#include "platform/sim/sim_net_tables.h"

namespace tarvo {
namespace {

// Each case pairs an ARPHRD hardware type and a link kind with the expected number. The kind can
// change the result for the same hardware type: ARPHRD_ETHER gives 6 with no kind or "veth" but
// 135 with "vlan". Different hardware types can also share a number, as ARPHRD_NONE with "tun" and
// ARPHRD_IPGRE with "gre" both give 131.
TEST(KernelNetFactsTest, LinkTypesBecomeInterfaceTypeNumbers) {
  struct Case {
    uint16_t arphrd;
    const char* kind;
    uint32_t type;
  } cases[] = {
      {ARPHRD_ETHER, "", 6},      {ARPHRD_ETHER, "veth", 6},  {ARPHRD_ETHER, "vlan", 135},
      {ARPHRD_LOOPBACK, "", 24},  {ARPHRD_PPP, "", 23},       {ARPHRD_NONE, "tun", 131},
      {ARPHRD_IPGRE, "gre", 131}, {ARPHRD_IEEE80211, "", 71}, {ARPHRD_SLIP, "", 28},
      {ARPHRD_INFINIBAND, "", 1},
  };
  for (const Case& c : cases) {
    LinkFact link;
    link.arphrd = c.arphrd;
    link.kind = c.kind;
    // The message prints hardware type and kind so the failing case can be told apart inside the
    // loop.
    EXPECT_EQ(InterfaceTypeOfLink(link), c.type) << c.arphrd << " " << c.kind;
  }
}

// Permanent and no-ARP entries count as static, entries that resolved and are in use or aging
// count as dynamic, unresolved or failed ones are invalid, and NUD_NONE is other.
TEST(KernelNetFactsTest, NeighbourStatesBecomeArpTypes) {
  struct Case {
    uint16_t state;
    uint32_t type;
  } cases[] = {
      {NUD_PERMANENT, kArpStatic},   {NUD_NOARP, kArpStatic},   {NUD_REACHABLE, kArpDynamic},
      {NUD_STALE, kArpDynamic},      {NUD_DELAY, kArpDynamic},  {NUD_PROBE, kArpDynamic},
      {NUD_INCOMPLETE, kArpInvalid}, {NUD_FAILED, kArpInvalid}, {NUD_NONE, kArpOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ArpTypeOfState(c.state), c.type) << c.state;
}

// The two mappings are not inverses. RouteProtocolOfKernel gives a protocol for each origin, but
// KernelProtocolOfRoute sends both the local and the net-management protocol to RTPROT_BOOT. It
// also sends the other protocol, which both RTPROT_UNSPEC and RTPROT_BIRD fall into, to
// RTPROT_UNSPEC.
TEST(KernelNetFactsTest, RouteOriginsMapBothWays) {
  struct Case {
    uint8_t rtprot;
    uint32_t protocol;
    uint8_t created_as;
  } cases[] = {
      {RTPROT_KERNEL, kRouteProtoLocal, RTPROT_BOOT},  // the client never makes kernel routes
      {RTPROT_BOOT, kRouteProtoNetmgmt, RTPROT_BOOT},
      {RTPROT_STATIC, 17, RTPROT_STATIC},
      {RTPROT_DHCP, 15, RTPROT_DHCP},
      {RTPROT_REDIRECT, 4, RTPROT_REDIRECT},
      {RTPROT_BGP, 14, RTPROT_BGP},
      {RTPROT_OSPF, 13, RTPROT_OSPF},
      {RTPROT_UNSPEC, kRouteProtoOther, RTPROT_UNSPEC},
      {RTPROT_BIRD, kRouteProtoOther, RTPROT_UNSPEC},
  };
  for (const Case& c : cases) {
    // int() makes the uint8_t origin print as a number rather than as a character.
    EXPECT_EQ(RouteProtocolOfKernel(c.rtprot), c.protocol) << int(c.rtprot);
    EXPECT_EQ(KernelProtocolOfRoute(c.protocol), c.created_as) << int(c.rtprot);
  }
}

TEST(KernelNetFactsTest, RouteRowsShowTheOwnAddressAsNextHopOfRoutesWithoutGateway) {
  KernelNetFacts facts;
  facts.addresses = {{7, SimAddress("10.8.0.2"), SimAddress("10.8.0.1"), 32, false, true}};
  RouteFact device;
  device.destination = SimAddress("1.2.3.0");
  device.prefix_length = 24;
  device.oif = 7;
  device.type = RTN_UNICAST;
  device.priority = 3;
  RouteFact with_source = device;
  with_source.destination = SimAddress("10.8.0.1");
  with_source.prefix_length = 32;
  with_source.prefsrc = SimAddress("10.8.0.9");
  RouteFact blackhole;
  blackhole.destination = SimAddress("5.0.0.0");
  blackhole.prefix_length = 8;
  blackhole.type = RTN_BLACKHOLE;
  RouteFact gateway = device;
  gateway.prefix_length = 0;
  // Prefix length 0 and destination 0 make this the default route, which sorts first.
  gateway.destination = 0;
  gateway.gateway = SimAddress("10.8.0.1");
  facts.routes = {blackhole, with_source, device, gateway};
  std::vector<RouteRow> rows = RouteRowsOf(facts);
  ASSERT_EQ(rows.size(), 4u);
  // Sorted by destination: default, 1.2.3.0/24, 5.0.0.0/8, 10.8.0.1/32.
  EXPECT_EQ(rows[0].next_hop, SimAddress("10.8.0.1"));
  // With a gateway the row is remote, without one on an interface it is local, and the blackhole
  // is invalid.
  EXPECT_EQ(rows[0].type, kRouteTypeRemote);
  EXPECT_EQ(rows[1].next_hop, SimAddress("10.8.0.2"));
  EXPECT_EQ(rows[1].type, kRouteTypeLocal);
  EXPECT_EQ(rows[1].mask, SimAddress("255.255.255.0"));
  EXPECT_EQ(rows[1].metric[0], 3u);
  EXPECT_EQ(rows[2].next_hop, 0u);
  EXPECT_EQ(rows[2].type, kRouteTypeInvalid);
  EXPECT_EQ(rows[3].next_hop, SimAddress("10.8.0.9"));
}

// KernelRouteOfRow returns 0 or an errno value, and each case changes a single field of a valid
// row. Index 0 and both sentinel indexes give ENODEV. A mask with holes, or a destination with
// bits set outside the mask, gives EINVAL.
TEST(KernelNetFactsTest, RowsThatCannotBeRoutesAreRefusedBeforeTheKernel) {
  std::vector<AddressFact> addresses = {
      {7, SimAddress("10.8.0.2"), SimAddress("10.8.0.1"), 32, false, true}};
  RouteRow row;
  row.destination = SimAddress("1.2.3.0");
  row.mask = SimAddress("255.255.255.0");
  row.next_hop = SimAddress("10.8.0.2");
  row.index = 7;
  struct Case {
    const char* name;
    void (*change)(RouteRow&);
    int result;
  } cases[] = {
      {"fine", [](RouteRow&) {}, 0},
      {"index 0", [](RouteRow& r) { r.index = 0; }, ENODEV},
      {"not found", [](RouteRow& r) { r.index = kInterfaceNotFound; }, ENODEV},
      {"vpn unset", [](RouteRow& r) { r.index = kVpnInterfaceUnset; }, ENODEV},
      {"holes", [](RouteRow& r) { r.mask = SimAddress("255.0.255.0"); }, EINVAL},
      {"host bits", [](RouteRow& r) { r.destination = SimAddress("1.2.3.4"); }, EINVAL},
  };
  for (const Case& c : cases) {
    RouteRow changed = row;
    c.change(changed);
    RouteFact route;
    EXPECT_EQ(KernelRouteOfRow(changed, addresses, false, &route), c.result) << c.name;
  }
  RouteFact route;
  ASSERT_EQ(KernelRouteOfRow(row, addresses, false, &route), 0);
  EXPECT_FALSE(route.gateway);  // own address: straight onto the interface
  EXPECT_EQ(route.scope, RT_SCOPE_LINK);
  row.next_hop = SimAddress("10.8.0.1");
  ASSERT_EQ(KernelRouteOfRow(row, addresses, false, &route), 0);
  EXPECT_EQ(route.gateway, SimAddress("10.8.0.1"));
}

// '|', '\\' and '%' are written as % with two uppercase hex digits, while other characters such as
// '@', '.' and '-' stay as they are. The loop below it expects decoding to give nullopt for an
// empty name, a cut escape "a%7", a non-hex escape "a%zz", "a%41", a raw '|' and a braced name.
TEST(KernelNetFactsTest, RegistryNamesRoundTrip) {
  struct Case {
    const char* name;
    const char* registry;
  } cases[] = {{"eth0", "eth0"}, {"ppp0", "ppp0"},  {"wl-p2.5@x", "wl-p2.5@x"},
               {"a|b", "a%7Cb"}, {"a\\b", "a%5Cb"}, {"50%", "50%25"}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdapterRegistryName(c.name), c.registry);
    EXPECT_EQ(InterfaceNameOfRegistryName(c.registry), c.name);
  }
  for (const char* bad : {"", "a%7", "a%zz", "a%41", "a|b", "{GUID}"})
    EXPECT_EQ(InterfaceNameOfRegistryName(bad), std::nullopt) << bad;
}

// Row builds route rows with the net-management protocol for the simulated tables.
class SimNetTablesTest : public ::testing::Test {
 protected:
  RouteRow Row(const char* destination, const char* mask, const char* next_hop, uint32_t index) {
    RouteRow row;
    row.destination = SimAddress(destination);
    row.mask = SimAddress(mask);
    row.next_hop = SimAddress(next_hop);
    row.index = index;
    row.protocol = kRouteProtoNetmgmt;
    return row;
  }
  SimNetTables sim;
  // sim is declared before eth, so it is built first; eth's initializer reads it and dereferences
  // the optional index directly, so the demo machine must have the ethernet link.
  uint32_t eth = *sim.IndexOf(SimNetTables::kEthernetName);
};

// The demo machine holds a loopback and eth0, and only eth0 is an adapter. Its route table has two
// rows with the default route first, plus one ARP entry and two addresses.
TEST_F(SimNetTablesTest, TheDemoMachineLooksLikeADesktop) {
  auto adapters = sim.ReadAdapters().rows;
  ASSERT_EQ(adapters.size(), 1u);  // the loopback is no adapter
  EXPECT_EQ(adapters[0].name, "eth0");
  EXPECT_EQ(adapters[0].type, 6u);
  EXPECT_TRUE(adapters[0].dhcp_enabled);
  EXPECT_EQ(adapters[0].gateways, std::vector<std::string>{"192.168.1.1"});
  auto routes = sim.ReadRouteTable().rows;
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].destination, 0u);
  EXPECT_EQ(sim.ReadArpTable().rows.size(), 1u);
  EXPECT_EQ(sim.ReadAddressTable().rows.size(), 2u);
}

// The cases run in order on one table, so "again" gets EEXIST only because the first case already
// made that route. A gateway outside the link's subnet gives ENETUNREACH, and an unknown index or
// the not-found sentinel gives ENODEV.
TEST_F(SimNetTablesTest, RoutesFollowTheKernelsRules) {
  struct Case {
    const char* name;
    RouteRow row;
    int result;
  } cases[] = {
      {"through the gateway", Row("1.0.0.0", "255.0.0.0", "192.168.1.1", eth), 0},
      {"again", Row("1.0.0.0", "255.0.0.0", "192.168.1.1", eth), EEXIST},
      {"gateway off the subnet", Row("2.0.0.0", "255.0.0.0", "10.9.9.9", eth), ENETUNREACH},
      {"no such link", Row("3.0.0.0", "255.0.0.0", "192.168.1.1", 99), ENODEV},
      {"sentinel", Row("4.0.0.0", "255.0.0.0", "192.168.1.1", kInterfaceNotFound), ENODEV},
  };
  for (const Case& c : cases) EXPECT_EQ(sim.CreateRoute(c.row), c.result) << c.name;
  // Deleting succeeds once; the second deletion of the same row finds nothing and gives ESRCH.
  EXPECT_EQ(sim.DeleteRoute(Row("1.0.0.0", "255.0.0.0", "192.168.1.1", eth)), 0);
  EXPECT_EQ(sim.DeleteRoute(Row("1.0.0.0", "255.0.0.0", "192.168.1.1", eth)), ESRCH);
}

TEST_F(SimNetTablesTest, TheDialUpLinkComesAndGoesWithItsRoutes) {
  // AddPppLink returns the new link's index, and routes may name either its own address or its
  // peer as next hop.
  uint32_t ppp = sim.AddPppLink("ppp0", SimAddress("10.8.0.2"), SimAddress("10.8.0.1"));
  EXPECT_EQ(sim.CreateRoute(Row("1.2.3.0", "255.255.255.0", "10.8.0.2", ppp)), 0);
  EXPECT_EQ(sim.CreateRoute(Row("1.2.4.0", "255.255.255.0", "10.8.0.1", ppp)), 0);
  auto adapters = sim.ReadAdapters().rows;
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[1].name, "ppp0");
  EXPECT_EQ(adapters[1].type, 23u);
  ASSERT_EQ(adapters[1].addresses.size(), 1u);
  EXPECT_EQ(adapters[1].addresses[0].address, "10.8.0.2");
  // The demo's 2 rows plus the link's peer route plus the two created routes give 5; removing the
  // link drops all three and its adapter.
  EXPECT_EQ(sim.ReadRouteTable().rows.size(), 5u);  // + peer route and the two routes
  EXPECT_TRUE(sim.RemoveLink("ppp0"));
  EXPECT_FALSE(sim.RemoveLink("ppp0"));
  EXPECT_EQ(sim.ReadRouteTable().rows.size(), 2u);
  EXPECT_EQ(sim.ReadAdapters().rows.size(), 1u);
}

}  // namespace
}  // namespace tarvo
