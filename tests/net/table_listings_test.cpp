/*
 * Checks the text helpers and listing functions that turn adapter, ARP, address and route tables
 * into lines of fixed-width text. The tables are read through an IpHelper built over a
 * FixedNetTables fixture, and each test sets that fixture's rows, status and error codes. Each
 * listing test fills the fixture, calls a List function and compares the whole result, so a change
 * to any column width or separator breaks them. Other tests cover empty tables, a backend that
 * fails to bind or read, a null list, and GatewayMac, which joins the route and adapter tables.
 */
#include "net/table_listings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fixed_net_tables.h"
#include "net/address_text.h"
#include "net/gateway_mac.h"

namespace tarvo {
namespace {

using testing::FixedNetTables;
using testing::Hw;
using testing::Ip;

// Every rendered address is exactly fifteen characters, with each octet right-aligned in three
// columns, so 10 becomes " 10" and 0 becomes "  0". The first octet given to Ip() is printed
// first.
TEST(AddressTextTest, IpToTextPadsEveryOctetToThreeColumns) {
  struct Case {
    AddressValue value;
    const char* text;
  } cases[] = {
      {0, "  0.  0.  0.  0"},
      {0xFFFFFFFFu, "255.255.255.255"},
      {Ip(192, 168, 1, 1), "192.168.  1.  1"},
      {Ip(10, 0, 20, 255), " 10.  0. 20.255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IpToText(c.value), c.text);
    EXPECT_EQ(IpToText(c.value).size(), 15u);
  }
}

// The expected values are built with Ip(), so these cases fix that TextToIp and Ip agree on byte
// order. Bad input never gives a distinct error value: fewer than four parts gives 0, and the
// other bad cases give a partial address.
TEST(AddressTextTest, TextToIpPutsTheFirstPartInTheLowestByte) {
  struct Case {
    const char* text;
    AddressValue value;
  } cases[] = {
      {"192.168.1.1", Ip(192, 168, 1, 1)},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFFu},
      {" 10.  0. 20.255", Ip(10, 0, 20, 255)},  // padded listing text reads back
      {"", 0},
      {"1.2.3", 0},                   // missing fourth part
      {"x.2.3.4", Ip(0, 2, 3, 4)},    // a bad first part only loses the first octet
      {"1.2.x.4", Ip(0, 0, 0, 4)},    // a bad part drops everything gathered before it
      {"1.2.3.4.5", Ip(1, 2, 3, 4)},  // a fifth part is never read
      {"1..3.4", Ip(0, 0, 3, 4)},     // an empty part is not a number
      {"256.1.1.1", Ip(0, 1, 1, 1)},  // 256 shifts out of the value
  };
  for (const Case& c : cases) EXPECT_EQ(TextToIp(c.text), c.value) << c.text;
}

// Any non-zero length prints exactly that many bytes, so 8 runs past the usual six. A length of 0
// prints six zero pairs instead of reading the buffer.
TEST(AddressTextTest, MacToTextWritesUpperCaseHexPairs) {
  uint8_t bytes[8] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0xf0, 0x01};
  EXPECT_EQ(MacToText(bytes, 6), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(MacToText(bytes, 8), "00-1A-2B-3C-4D-5E-F0-01");
  EXPECT_EQ(MacToText(bytes, 1), "00");
  EXPECT_EQ(MacToText(bytes, 0), "00-00-00-00-00-00");
}

// Each test gets fresh tables and a helper reading them. helper is declared after tables, so
// tables is already built when helper's initialiser takes it.
class ListingsTest : public ::testing::Test {
 protected:
  FixedNetTables tables;
  IpHelper helper{tables};
};

// An ordinary adapter with two addresses, two gateways and one DHCP and one DNS server. Several
// tests change one field of a copy.
AdapterRow Ethernet() {
  AdapterRow a;
  a.name = "eth0";
  a.description = "Intel NIC";
  a.hardware = Hw({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  a.index = 2;
  a.type = 6;
  a.dhcp_enabled = true;
  a.addresses = {{"192.168.1.100", "255.255.255.0"}, {"10.0.0.1", "255.0.0.0"}};
  a.gateways = {"192.168.1.1", "192.168.1.254"};
  a.dhcp_servers = {"192.168.1.1"};
  a.dns_servers = {"8.8.8.8"};
  return a;
}

TEST_F(ListingsTest, AdapterListingHasFourLinesPerAdapter) {
  // Hardware, addresses and servers are left at their defaults to show how empty fields are
  // printed.
  AdapterRow bare;
  bare.name = "  ppp0 ";
  bare.description = "";
  bare.index = 0x1F;
  bare.type = 23;
  tables.adapters = {Ethernet(), bare};
  Listing list = {"old line"};
  ListAdapters(helper, &list);
  Listing expected = {
      "eth0|Intel NIC|",
      "00000002|Ethernet|00-1A-2B-3C-4D-5E| 1|     192.168.1.1|     192.168.1.1|                |"
      "         8.8.8.8|IF_OPER_STATUS_NONE           ",
      "2 IP Addresse(s): 192.168.1.100/255.255.255.0 | 10.0.0.1/255.0.0.0 | ",
      "  ",
      "ppp0||",
      "0000001F|PPP   |00-00-00-00-00-00| 0|                |                |                |"
      "                |IF_OPER_STATUS_NONE           ",
      "1 IP Addresse(s): 0.0.0.0/0.0.0.0 | ",
      "  ",
  };
  EXPECT_EQ(list, expected);
}

// Numbers outside the table, 0 and 146, give six spaces, and 86 and 98 share a name. The names are
// compared character for character as written, including the trailing space of "Other ".
TEST_F(ListingsTest, AdapterTypeNamesFollowTheInterfaceTypeNumbers) {
  struct Case {
    uint32_t type;
    const char* field;
  } cases[] = {
      {1, "Other "},      {6, "Ethernet"},  {24, "Loopback"}, {71, "IEEE80211"},
      {86, "ISO88025"},   {98, "ISO88025"}, {131, "Tunnel"},  {139, "MedaiMail"},
      {145, "TV_RcvOly"}, {0, "      "},    {146, "      "},
  };
  for (const Case& c : cases) {
    AdapterRow a = Ethernet();
    a.type = c.type;
    tables.adapters = {a};
    Listing list;
    ListAdapters(helper, &list);
    ASSERT_EQ(list.size(), 4u);
    // The eight hex index digits and a '|' take columns 0 to 8. Cutting from column 9 up to the
    // "|00-1A" of the MAC isolates the type field with its padding.
    EXPECT_EQ(list[1].substr(9, list[1].find("|00-1A") - 9), c.field) << c.type;
  }
}

// Each ARP line has the index right-aligned in eight hex columns, the MAC, the padded IP and the
// type name right-aligned in eleven columns. Types 0 and 5 have no name and give eleven spaces,
// while 0x12345678 fills all eight index columns.
TEST_F(ListingsTest, ArpListingFormatsEveryEntry) {
  tables.arp = {
      {0x1A, Hw({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), Ip(192, 168, 1, 1), kArpDynamic},
      {3, HardwareAddress{}, Ip(10, 8, 0, 1), kArpStatic},
      {0x12345678, Hw({1, 2, 3, 4, 5, 6}), Ip(1, 2, 3, 4), kArpInvalid},
      {4, Hw({1, 2, 3, 4, 5, 6}), Ip(1, 2, 3, 5), kArpOther},
      {5, Hw({1, 2, 3, 4, 5, 6}), Ip(1, 2, 3, 6), 0},
      {6, Hw({1, 2, 3, 4, 5, 6}), Ip(1, 2, 3, 7), 5},
  };
  Listing list;
  ListArpCache(helper, &list);
  Listing expected = {
      "      1A | 00-1A-2B-3C-4D-5E |  192.168.  1.  1|    Dynamic",
      "       3 | 00-00-00-00-00-00 |   10.  8.  0.  1|     Static",
      "12345678 | 01-02-03-04-05-06 |    1.  2.  3.  4|    Invalid",
      "       4 | 01-02-03-04-05-06 |    1.  2.  3.  5|      Other",
      "       5 | 01-02-03-04-05-06 |    1.  2.  3.  6|           ",
      "       6 | 01-02-03-04-05-06 |    1.  2.  3.  7|           ",
  };
  EXPECT_EQ(list, expected);
}

// Each row holds the index as eight hex digits, the address, the mask, the fourth value printed as
// an address, and the fifth as zero-padded decimal. The fourth value 1 prints as "  1.  0.  0.  0"
// because the lowest byte comes first. 0x80000000 prints as -2147483648, so the fifth value is
// formatted as signed.
TEST_F(ListingsTest, AddressListingFormatsEveryRow) {
  tables.addresses = {
      {Ip(127, 0, 0, 1), 1, Ip(255, 0, 0, 0), 1, 65535},
      {Ip(192, 168, 1, 100), 0x2A, Ip(255, 255, 255, 0), 0, 0x80000000u},
  };
  Listing list;
  ListIpAddresses(helper, &list);
  Listing expected = {
      "00000001|127.  0.  0.  1|255.  0.  0.  0|  1.  0.  0.  0|00065535",
      "0000002A|192.168.  1.100|255.255.255.  0|  0.  0.  0.  0|-2147483648",
  };
  EXPECT_EQ(list, expected);
}

// A default-constructed row shows zero destination and mask. next_hop_as prints as five
// zero-padded digits, and types and protocols past their tables give blank fields. The first
// metric is signed with at least two digits, so 5 gives "05" and 0xFFFFFFFF gives "-01".
TEST_F(ListingsTest, RouteListingFormatsEveryRow) {
  RouteRow def;
  def.next_hop = Ip(192, 168, 1, 1);
  def.index = 2;
  def.type = kRouteTypeRemote;
  def.protocol = kRouteProtoNetmgmt;
  def.metric[0] = 100;
  def.age = 777;  // never printed
  RouteRow odd;
  odd.destination = Ip(10, 8, 0, 0);
  odd.mask = Ip(255, 255, 0, 0);
  odd.next_hop = Ip(10, 8, 0, 2);
  odd.index = 0x1F;
  odd.type = 5;       // beyond the type table
  odd.protocol = 19;  // beyond the protocol table
  odd.next_hop_as = 65001;
  odd.metric[0] = 5;
  RouteRow negative = odd;
  negative.type = kRouteTypeLocal;
  negative.protocol = 18;
  negative.next_hop_as = 0;
  negative.metric[0] = 0xFFFFFFFFu;
  tables.routes = {def, odd, negative};
  Listing list;
  ListRoutes(helper, &list);
  Listing expected = {
      "  0.  0.  0.  0|  0.  0.  0.  0|192.168.  1.  1|00000002| remote|   00000|    NETMGMT|      "
      "  100",
      " 10.  8.  0.  0|255.255.  0.  0| 10.  8.  0.  2|0000001F|       |   65001|           |      "
      "  05",
      " 10.  8.  0.  0|255.255.  0.  0| 10.  8.  0.  2|0000001F|  local|   00000|    NOT_DOD|      "
      "  -01",
  };
  EXPECT_EQ(list, expected);
}

// Each lookup returns an empty string outside its table. Protocols 0 and 19, route type 5 and
// status 8 are blank, while the neighbouring 18, 4 and 7 still have names.
TEST_F(ListingsTest, NameTablesCoverTheirIndexesOnly) {
  EXPECT_EQ(RouteProtocolName(0), "");
  EXPECT_EQ(RouteProtocolName(15), "BOOTP");
  EXPECT_EQ(RouteProtocolName(18), "NOT_DOD");
  EXPECT_EQ(RouteProtocolName(19), "");
  EXPECT_EQ(RouteTypeName(4), "remote");
  EXPECT_EQ(RouteTypeName(5), "");
  EXPECT_EQ(ArpTypeName(4), "Static");
  EXPECT_EQ(OperStatusName(7), "IF_OPER_STATUS_LOWER_LAYER_DOWN");
  EXPECT_EQ(OperStatusName(8), "");
}

// An empty table gives one fixed line rather than an empty listing. The ARP line has its own
// wording and a leading space.
TEST_F(ListingsTest, EmptyTablesGiveTheirEmptyLines) {
  Listing adapters, arp, addresses, routes;
  ListAdapters(helper, &adapters);
  ListArpCache(helper, &arp);
  ListIpAddresses(helper, &addresses);
  ListRoutes(helper, &routes);
  EXPECT_EQ(adapters, Listing{"no entries."});
  EXPECT_EQ(arp, Listing{" ARP-cache empty."});
  EXPECT_EQ(addresses, Listing{"no entries."});
  EXPECT_EQ(routes, Listing{"no entries."});
}

// When binding fails, only ListAdapters writes anything, replacing its list with the system
// message for the error. The other three keep their old contents, and no table is read. The later
// count of 5 opens is the four failed attempts plus one successful bind, which the second
// BindIpHelper reuses.
TEST_F(ListingsTest, AnUnboundBackendLeavesListsAloneExceptTheAdapterError) {
  tables.open_error = EACCES;
  Listing adapters = {"old"}, arp = {"old"}, addresses = {"old"}, routes = {"old"};
  ListAdapters(helper, &adapters);
  ListArpCache(helper, &arp);
  ListIpAddresses(helper, &addresses);
  ListRoutes(helper, &routes);
  EXPECT_EQ(adapters, Listing{SystemMessage(EACCES)});
  EXPECT_EQ(arp, Listing{"old"});
  EXPECT_EQ(addresses, Listing{"old"});
  EXPECT_EQ(routes, Listing{"old"});
  EXPECT_EQ(tables.reads, 0);

  tables.open_error = 0;  // the binding is tried again and then kept
  EXPECT_TRUE(helper.BindIpHelper());
  EXPECT_TRUE(helper.BindIpHelper());
  EXPECT_EQ(tables.opens, 5);
}

// Old contents are removed in every case: each list ends up holding either the message or nothing.
TEST_F(ListingsTest, ReadFailuresGiveTheMessageOrAnEmptyList) {
  struct Case {
    ReadStatus status;
    bool adapters_message, arp_message, addresses_message, routes_message;
  } cases[] = {
      // A table that cannot be asked for leaves the address and route listings empty.
      {ReadStatus::QueryFailed, true, true, false, false},
      {ReadStatus::ReadFailed, true, true, true, true},
  };
  for (const Case& c : cases) {
    tables.status = c.status;
    tables.error = EIO;
    // A route row is present so that the route result comes from the failure and not from the
    // empty-table line.
    tables.routes = {RouteRow{}};
    Listing adapters = {"old"}, arp = {"old"}, addresses = {"old"}, routes = {"old"};
    ListAdapters(helper, &adapters);
    ListArpCache(helper, &arp);
    ListIpAddresses(helper, &addresses);
    ListRoutes(helper, &routes);
    Listing message = {SystemMessage(EIO)};
    EXPECT_EQ(adapters, c.adapters_message ? message : Listing{});
    EXPECT_EQ(arp, c.arp_message ? message : Listing{});
    EXPECT_EQ(addresses, c.addresses_message ? message : Listing{});
    EXPECT_EQ(routes, c.routes_message ? message : Listing{});
  }
}

// A null list is accepted, and none of the four functions then reads a table.
TEST_F(ListingsTest, ListingsWithoutAListReadNothing) {
  ListAdapters(helper, nullptr);
  ListArpCache(helper, nullptr);
  ListIpAddresses(helper, nullptr);
  ListRoutes(helper, nullptr);
  EXPECT_EQ(tables.reads, 0);
}

// The result is the hardware address of the adapter whose gateways include the route's next hop.
// other also has index 2, the route's index, but its gateway is 10.1.1.1. If adapters were matched
// by index alone, other would win and give AA-BB-CC-DD-EE-FF.
TEST_F(ListingsTest, GatewayMacIsTheHardwareAddressOfTheAdapterBehindTheFirstRoute) {
  AdapterRow vpn;
  vpn.name = "ppp0";
  vpn.index = 7;
  vpn.type = 23;
  AdapterRow other = Ethernet();
  other.hardware = Hw({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  other.gateways = {"10.1.1.1"};
  tables.adapters = {vpn, other, Ethernet()};
  RouteRow def;
  def.next_hop = Ip(192, 168, 1, 1);
  def.index = 2;
  tables.routes = {def};
  EXPECT_EQ(GatewayMac(helper), "00-1A-2B-3C-4D-5E");

  // Without a default route the first route is a subnet whose next hop is no adapter's gateway.
  RouteRow subnet;
  subnet.destination = Ip(192, 168, 1, 0);
  subnet.mask = Ip(255, 255, 255, 0);
  subnet.next_hop = Ip(192, 168, 1, 100);
  tables.routes = {subnet};
  EXPECT_EQ(GatewayMac(helper), "");
  tables.routes = {};
  EXPECT_EQ(GatewayMac(helper), "");  // "no entries." never matches an adapter without gateway
}

}  // namespace
}  // namespace tarvo
