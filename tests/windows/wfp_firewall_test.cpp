// The network lock on the Windows Filtering Platform: the filters built from the rules, the
// checks of the values before anything is asked of the system, and, under Wine (which has no
// filtering engine), that the backend reports the engine missing instead of claiming a lock.
#include "platform/windows/wfp_firewall.h"

#include <gtest/gtest.h>

#include "wine.h"

namespace tarvo {
namespace {

using F = WfpField;
constexpr auto kV4 = WfpLayer::ConnectV4;
constexpr auto kV6 = WfpLayer::ConnectV6;
constexpr auto kForwardV4 = WfpLayer::ForwardV4;
constexpr auto kForwardV6 = WfpLayer::ForwardV6;
constexpr uint64_t kUdp = 17, kIcmpv6 = 58;

WfpFilter Permit(WfpLayer layer, std::string what, std::vector<WfpCondition> conditions) {
  return {layer, WfpAction::Permit, kWfpPermitWeight, "tarvovpnclient: " + what, conditions};
}
WfpFilter Block(WfpLayer layer, std::string family) {
  return {layer, WfpAction::Block, kWfpBlockWeight, "tarvovpnclient: block other " + family, {}};
}

TEST(WfpFiltersTest, BothFamiliesHeldPermitTheirTrafficAboveTheBlock) {
  FirewallRules rules;
  rules.allowed_ipv4 = {"203.0.113.7", "1.2.3.4"};
  rules.tunnels = {"VPN 1", "ppp0"};
  rules.hold_ipv4 = true;
  rules.hold_ipv6 = true;
  const std::vector<WfpFilter> expected = {
      Permit(kV4, "IPv4 loopback", {{F::Loopback}}),
      Permit(kV4, "IPv4 tunnel VPN 1", {{F::LocalInterface, 0x0017000001000000}}),
      Permit(kV4, "IPv4 tunnel ppp0", {{F::LocalInterface, 42}}),
      Permit(kV4, "IPv4 host 203.0.113.7", {{F::RemoteAddress, 0xCB007107}}),
      Permit(kV4, "IPv4 host 1.2.3.4", {{F::RemoteAddress, 0x01020304}}),
      Permit(kV4, "DHCP", {{F::Protocol, kUdp}, {F::LocalPort, 68}, {F::RemotePort, 67}}),
      Block(kV4, "IPv4"),
      Permit(kForwardV4, "forwarded IPv4 tunnel VPN 1",
             {{F::ForwardInterface, 0x0017000001000000}}),
      Permit(kForwardV4, "forwarded IPv4 tunnel ppp0", {{F::ForwardInterface, 42}}),
      Permit(kForwardV4, "forwarded IPv4 host 203.0.113.7", {{F::DestinationAddress, 0xCB007107}}),
      Permit(kForwardV4, "forwarded IPv4 host 1.2.3.4", {{F::DestinationAddress, 0x01020304}}),
      Block(kForwardV4, "forwarded IPv4"),
      Permit(kV6, "IPv6 loopback", {{F::Loopback}}),
      Permit(kV6, "IPv6 tunnel VPN 1", {{F::LocalInterface, 0x0017000001000000}}),
      Permit(kV6, "IPv6 tunnel ppp0", {{F::LocalInterface, 42}}),
      Permit(kV6, "ICMPv6 router solicitation", {{F::Protocol, kIcmpv6}, {F::IcmpType, 133}}),
      Permit(kV6, "ICMPv6 neighbour solicitation", {{F::Protocol, kIcmpv6}, {F::IcmpType, 135}}),
      Permit(kV6, "ICMPv6 neighbour advertisement", {{F::Protocol, kIcmpv6}, {F::IcmpType, 136}}),
      Permit(kV6, "ICMPv6 multicast listener report", {{F::Protocol, kIcmpv6}, {F::IcmpType, 131}}),
      Permit(kV6, "ICMPv6 multicast listener report v2",
             {{F::Protocol, kIcmpv6}, {F::IcmpType, 143}}),
      Permit(kV6, "DHCPv6", {{F::Protocol, kUdp}, {F::LocalPort, 546}, {F::RemotePort, 547}}),
      Block(kV6, "IPv6"),
      Permit(kForwardV6, "forwarded IPv6 tunnel VPN 1",
             {{F::ForwardInterface, 0x0017000001000000}}),
      Permit(kForwardV6, "forwarded IPv6 tunnel ppp0", {{F::ForwardInterface, 42}}),
      Block(kForwardV6, "forwarded IPv6"),
  };
  const std::vector<WfpFilter> filters = WfpFiltersOf(rules, {0x0017000001000000, 42});
  ASSERT_EQ(filters.size(), expected.size());
  for (std::size_t i = 0; i < filters.size(); ++i) EXPECT_EQ(filters[i], expected[i]) << i;
  EXPECT_GT(kWfpPermitWeight, kWfpBlockWeight);
  EXPECT_LE(kWfpPermitWeight, 15);  // the weight ranges the engine takes for a UINT8 weight
}

TEST(WfpFiltersTest, OnlyHeldFamiliesGetFilters) {
  FirewallRules rules;
  rules.allowed_ipv4 = {"203.0.113.7"};
  rules.tunnels = {"VPN 1"};
  EXPECT_TRUE(WfpFiltersOf(rules, {7}).empty());  // nothing held: the record alone

  // IPv6 kept to the tunnel in all-traffic mode, IPv4 free: no IPv4 filter, no host permit.
  rules.hold_ipv6 = true;
  std::vector<WfpFilter> filters = WfpFiltersOf(rules, {7});
  for (const WfpFilter& filter : filters)
    EXPECT_TRUE(filter.layer == kV6 || filter.layer == kForwardV6) << filter.name;
  EXPECT_EQ(filters.at(1), Permit(kV6, "IPv6 tunnel VPN 1", {{F::LocalInterface, 7}}));
  ASSERT_EQ(filters.size(), 11u);  // loopback, tunnel, 5 of ICMPv6, DHCPv6, block; tunnel, block
  EXPECT_EQ(filters[8], Block(kV6, "IPv6"));
  EXPECT_EQ(filters[9],
            Permit(kForwardV6, "forwarded IPv6 tunnel VPN 1", {{F::ForwardInterface, 7}}));
  EXPECT_EQ(filters[10], Block(kForwardV6, "forwarded IPv6"));

  // The lock before the tunnel is up: the block and the permits, no tunnel.
  rules = {};
  rules.allowed_ipv4 = {"198.51.100.1"};
  rules.hold_ipv4 = true;
  filters = WfpFiltersOf(rules, {});
  const std::vector<WfpFilter> expected = {
      Permit(kV4, "IPv4 loopback", {{F::Loopback}}),
      Permit(kV4, "IPv4 host 198.51.100.1", {{F::RemoteAddress, 0xC6336401}}),
      Permit(kV4, "DHCP", {{F::Protocol, kUdp}, {F::LocalPort, 68}, {F::RemotePort, 67}}),
      Block(kV4, "IPv4"),
      Permit(kForwardV4, "forwarded IPv4 host 198.51.100.1", {{F::DestinationAddress, 0xC6336401}}),
      Block(kForwardV4, "forwarded IPv4"),
  };
  EXPECT_EQ(filters, expected);
}

TEST(WfpFirewallChecksTest, InterfaceAliasesOfWindowsAreCheckedOnTheirOwn) {
  const std::string han256 = [] {
    std::string text;
    for (int i = 0; i < 256; ++i) text += "\xe8\xbf\x9e";  // U+8FDE, one UTF-16 unit
    return text;
  }();
  const std::string pairs128 = [] {
    std::string text;
    for (int i = 0; i < 128; ++i) text += "\xf0\x9f\x8c\x90";  // U+1F310, two UTF-16 units
    return text;
  }();
  struct Case {
    std::string alias;
    bool safe;
  };
  const Case cases[] = {
      {"VPN 1", true},
      {"ppp0", true},
      {"\xe5\xae\xbd\xe5\xb8\xa6\xe8\xbf\x9e\xe6\x8e\xa5", true},  // a Chinese connection name
      {"Tarvo (L2TP) - Telecom #2", true},
      {std::string(256, 'a'), true},
      {han256, true},
      {pairs128, true},
      {std::string(257, 'a'), false},
      {han256 + "a", false},
      {pairs128 + "a", false},
      {"", false},
      {"   ", false},
      {"VPN\t1", false},
      {"VPN\n1", false},
      {std::string("VPN\0"
                   "1",
                   5),
       false},
      {"VPN\x7f", false},
      {"VPN\xc2\x85", false},      // a C1 control
      {"VPN\xe2\x80\xa8", false},  // the line separator
      {"VPN\xff", false},          // not UTF-8
      {"VPN\xe8\xbf", false},      // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeWindowsInterfaceAlias(c.alias), c.safe) << c.alias;
  // The Linux check is not widened by it.
  EXPECT_FALSE(IsSafeInterfaceName("VPN 1"));
}

TEST(WfpFirewallChecksTest, TheFirstRefusedValueIsNamed) {
  FirewallRules rules;
  rules.allowed_ipv4 = {"203.0.113.7"};
  rules.tunnels = {"VPN 1"};
  rules.hold_ipv4 = true;
  EXPECT_EQ(RefusedWfpValue(rules), "");
  EXPECT_NE(RefusedFirewallValue(rules), "");  // what Linux would refuse passes here

  FirewallRules bad_host = rules;
  bad_host.allowed_ipv4.push_back("127.0.0.1");
  EXPECT_NE(RefusedWfpValue(bad_host).find("\"127.0.0.1\""), std::string::npos);
  FirewallRules bad_tunnel = rules;
  bad_tunnel.tunnels.push_back("VPN\r\n2");
  EXPECT_EQ(RefusedWfpValue(bad_tunnel),
            "tunnel interface \"VPN??2\" is not a valid interface alias");
}

TEST(WfpFirewallChecksTest, ErrorsAreNamedWithTheirNumber) {
  EXPECT_EQ(WfpErrorText(5), "access denied (run the client as administrator) (0x00000005)");
  EXPECT_EQ(WfpErrorText(0x80320012),
            "timed out waiting for another program's change of the filters (0x80320012)");
  EXPECT_EQ(WfpErrorText(0x80329999), "error 0x80329999");
}

// A refused value is reported before the system is asked anything, on Windows too (nothing is
// changed there: Install stops at the check).
TEST(WfpFirewallTest, RefusedValuesAndUnknownTunnelsChangeNothing) {
  WfpFirewall firewall;
  FirewallRules rules;
  rules.hold_ipv4 = true;
  rules.allowed_ipv4 = {"0.0.0.0"};
  FirewallResult result = firewall.Install(rules);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "firewall filters not changed: allowed address \"0.0.0.0\" is not a unicast IPv4 "
            "address");

  rules.allowed_ipv4 = {"203.0.113.7"};
  rules.tunnels = {"Tarvo test tunnel that no interface has"};
  result = firewall.Install(rules);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "firewall filters not changed: tunnel interface \"Tarvo test tunnel that no "
            "interface has\" not found");
}

// Wine has no filtering engine (FwpmEngineOpen0 answers that it is not supported): the backend
// says so and claims no lock; the filters themselves are only compiled here.
TEST(WfpFirewallTest, WithoutAFilteringEngineNothingIsClaimed) {
  if (!testing::UnderWine()) GTEST_SKIP() << "Windows has the engine: this would lock the machine";
  WfpFirewall firewall;
  FirewallRules rules;
  rules.hold_ipv4 = true;
  rules.allowed_ipv4 = {"203.0.113.7"};
  FirewallResult result = firewall.Install(rules);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("the Windows Filtering Platform is not available: ", 0), 0u)
      << result.error;
  EXPECT_FALSE(firewall.Installed());
  EXPECT_FALSE(firewall.Remove().ok);
}

}  // namespace
}  // namespace tarvo
