// The whitelist every bus argument passes before the helper acts on it.
#include "helper/helper_arguments.h"

#include <gtest/gtest.h>

namespace tarvo::helper {
namespace {

// Every refused server must name "server" as the failing argument: the list covers blanks, a
// newline, shell and quote characters, a slash, a leading dash, loopback, unspecified, multicast
// and broadcast addresses, a zero-padded octet, an octet over 255 and an empty label.
TEST(HelperArgumentsTest, ServersOutsideTheWhitelistAreRefusedByName) {
  // Every character here is a plain letter, so this name can only be refused on its length of 254.
  const std::string longName(254, 'a');  // outlives the list below
  for (const char* server : {"",
                             "vpn.example.net ",
                             " 198.51.100.11",
                             "198.51.100.11\n",
                             "a;reboot",
                             "$(id)",
                             "`id`",
                             "\"x\"",
                             "'x'",
                             "a b",
                             "a/b",
                             "-oProxyCommand",
                             "127.0.0.1",
                             "0.0.0.0",
                             "224.0.0.1",
                             "255.255.255.255",
                             "1.2.3.04",
                             "1.2.3.256",
                             "x..y",
                             longName.c_str()}) {
    // A true ArgumentCheck means a refusal, and -> reads it; arguments go as server, protocol,
    // user, password.
    ArgumentCheck refused = CheckConnect({server, "pptp", "user", "secret"});
    ASSERT_TRUE(refused) << server;
    EXPECT_EQ(refused->argument, "server") << server;
  }
  // A false check means every argument passed; a single label in capitals such as LINE7 counts as
  // a name.
  for (const char* server : {"198.51.100.11", "vpn-1.example.net", "LINE7"})
    EXPECT_FALSE(CheckConnect({server, "l2tp", "user", "secret"})) << server;
}

TEST(HelperArgumentsTest, ProtocolAndCredentialsAreChecked) {
  // Protocols are matched case by case, so "PPTP" is refused where "pptp" passes, and an unlisted
  // protocol such as sstp is refused.
  EXPECT_EQ(CheckConnect({"198.51.100.11", "PPTP", "u", "p"})->argument, "protocol");
  EXPECT_EQ(CheckConnect({"198.51.100.11", "sstp", "u", "p"})->argument, "protocol");
  // The explicit length keeps the embedded NUL, which a plain literal would end at.
  const std::string nul("a\0b", 3);
  for (const std::string& bad : {std::string(), std::string("a\nb"), std::string("a\rb"), nul,
                                 std::string(kMaxCredentialLength + 1, 'x')}) {
    EXPECT_EQ(CheckConnect({"198.51.100.11", "pptp", bad, "p"})->argument, "user");
    ArgumentCheck refused = CheckConnect({"198.51.100.11", "pptp", "u", bad});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->argument, "password");
  }
  // A refusal never carries the secret itself.
  ArgumentCheck refused = CheckConnect({"198.51.100.11", "pptp", "u", "hunter2\n"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Text().find("hunter2"), std::string::npos) << refused->Text();
  // Unlike servers, credentials may hold blanks, quotes, $, ; and @.
  EXPECT_FALSE(CheckConnect({"198.51.100.11", "pptp", "user@example", "p a$$ ;'\"w"}));
}

TEST(HelperArgumentsTest, GameRoutesMustBeNarrowUnicastRanges) {
  struct Case {
    const char* destination;
    const char* mask;
  };
  // Each bad route sits second after a good one, so the refusal must name routes[1] with the index
  // counted from 0.
  for (const Case& bad : {Case{"0.0.0.0", "0.0.0.0"}, Case{"127.0.0.0", "255.0.0.0"},
                          Case{"169.254.0.0", "255.255.0.0"}, Case{"224.0.0.0", "240.0.0.0"},
                          Case{"203.0.113.0", "255.0.255.0"}, Case{"203.0.113.1", "255.255.255.0"},
                          Case{"203.0.113.0/24", "255.255.255.0"}, Case{"0.1.2.0", "255.255.255.0"},
                          Case{"203.0.113.0", "24"}}) {
    ArgumentCheck refused =
        CheckGameRoutes({{"203.0.113.0", "255.255.255.0"}, {bad.destination, bad.mask}});
    ASSERT_TRUE(refused) << bad.destination << "/" << bad.mask;
    EXPECT_EQ(refused->argument, "routes[1]");
  }
  // A single-host /32 mask is still narrow enough.
  EXPECT_FALSE(
      CheckGameRoutes({{"203.0.113.0", "255.255.255.0"}, {"198.51.100.7", "255.255.255.255"}}));
  // An empty list is refused as a whole, named without an index.
  EXPECT_EQ(CheckGameRoutes({})->argument, "routes");
}

TEST(HelperArgumentsTest, LockHostsAndNameServersAreUnicastAddresses) {
  EXPECT_EQ(CheckLock("vpn.example.net", {})->argument, "server");
  EXPECT_EQ(CheckLock("198.51.100.11", {"192.0.2.1", "10.0.0.1 "})->argument, "service_hosts[1]");
  EXPECT_FALSE(CheckLock("198.51.100.11", {"192.0.2.1"}));
  EXPECT_EQ(CheckNameServers({"192.0.2.53", "dns.example"})->argument, "servers[1]");
  EXPECT_EQ(CheckNameServers({"127.0.0.53"})->argument, "servers[0]");
  // These four unicast servers are refused as a list, named "servers" without an index.
  EXPECT_EQ(CheckNameServers({"1.1.1.1", "1.0.0.1", "8.8.8.8", "8.8.4.4"})->argument, "servers");
  EXPECT_FALSE(CheckNameServers({"192.0.2.53"}));
  EXPECT_FALSE(CheckNameServers({}));  // back to what the link had
}

}  // namespace
}  // namespace tarvo::helper
