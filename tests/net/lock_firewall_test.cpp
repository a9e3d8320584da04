/*
 * Tests LockFirewall, which turns Engage, TunnelUp, TunnelDown, Release and Remove calls into one
 * FirewallRules table installed in a RecordingFirewall. Each check compares the table the firewall
 * holds with WantedRules, so the lock's own idea of the table can never drift from what was
 * installed. Refused input and a failing firewall must both leave the last installed table in
 * place, and RemoveLeftoverFirewall clears a table left behind by an earlier run.
 */
#include "net/lock_firewall.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/sim/recording_firewall.h"

namespace tarvo {
namespace {

constexpr char kServer[] = "203.0.113.5";
constexpr char kNextServer[] = "203.0.113.9";
constexpr char kServiceHost[] = "192.0.2.10";

// std::nullopt means no table is installed. While engaged, TunnelDown falls back to the locked
// table. Without the lock, a game-routes tunnel installs nothing, while an all-traffic tunnel
// installs a table with only the tunnel interface and a false first flag.
TEST(LockFirewallTest, EachStateOfTheLockAndTheTunnelPutsItsTable) {
  using Rules = std::optional<FirewallRules>;
  // The table while engaged with no tunnel up; dialling, a failed dial and a dropped link all end
  // here.
  const Rules locked = FirewallRules{{kServer, kServiceHost}, {}, true, true};
  struct Case {
    const char* name;
    std::function<void(LockFirewall&)> steps;
    Rules table;
  } cases[] = {
      {"nothing yet", [](LockFirewall&) {}, std::nullopt},
      {"dialling",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
       },
       locked},
      {"failed dial",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
         l.TunnelDown();
       },
       locked},
      {"connected, game routes",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
         l.TunnelUp("ppp0", false);
       },
       FirewallRules{{kServer, kServiceHost}, {"ppp0"}, true, true}},
      {"connected, all traffic",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
         l.TunnelUp("ppp0", true);
       },
       FirewallRules{{kServer, kServiceHost}, {"ppp0"}, true, true}},
      {"link dropped",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
         l.TunnelUp("ppp0", true);
         l.TunnelDown();
       },
       locked},
      {"next line while locked",
       [](LockFirewall& l) {
         l.Engage({kServer, kServiceHost});
         l.TunnelUp("ppp0", false);
         l.TunnelDown();
         // Engaging for another server replaces the allowed address and drops the old tunnel
         // interface.
         l.Engage({kNextServer, kServiceHost});
       },
       FirewallRules{{kNextServer, kServiceHost}, {}, true, true}},
      {"all traffic without the lock: IPv6 only through the tunnel",
       [](LockFirewall& l) { l.TunnelUp("ppp1", true); }, FirewallRules{{}, {"ppp1"}, false, true}},
      {"game routes without the lock", [](LockFirewall& l) { l.TunnelUp("ppp1", false); },
       std::nullopt},
      {"all traffic without the lock, link ended",
       [](LockFirewall& l) {
         l.TunnelUp("ppp1", true);
         l.TunnelDown();
       },
       std::nullopt},
      {"lock turned off at the next connect",
       [](LockFirewall& l) {
         l.Engage({kServer});
         l.TunnelDown();
         l.Release();
       },
       std::nullopt},
      {"lock turned off while an all-traffic tunnel is up",
       [](LockFirewall& l) {
         l.Engage({kServer});
         l.TunnelUp("ppp0", true);
         // Release keeps the all-traffic tunnel's table without the lock, as if the tunnel had
         // come up unlocked; only Remove clears it.
         l.Release();
       },
       FirewallRules{{}, {"ppp0"}, false, true}},
      {"exit while connected and locked",
       [](LockFirewall& l) {
         l.Engage({kServer});
         l.TunnelUp("ppp0", true);
         l.Remove();
       },
       std::nullopt},
  };
  // A new firewall and lock for each case, so no state carries over from one case to the next.
  for (const Case& c : cases) {
    RecordingFirewall firewall;
    LockFirewall lock(firewall);
    c.steps(lock);
    EXPECT_EQ(firewall.table, c.table) << c.name;
    EXPECT_EQ(lock.WantedRules(), c.table) << c.name;
  }
}

// Each case first engages kServer, so a refused call is checked against an installed table. The
// error text must contain the refused value, and an empty interface name appears as "".
TEST(LockFirewallTest, RefusedValuesChangeNothingAndNameTheValue) {
  struct Case {
    std::function<FirewallResult(LockFirewall&)> call;
    const char* named;
  } cases[] = {
      {[](LockFirewall& l) {
         // A single bad address refuses the whole list, including the valid kServer.
         return l.Engage({kServer, "0.0.0.0"});
       },
       "0.0.0.0"},
      {[](LockFirewall& l) { return l.Engage({"127.0.0.1"}); }, "127.0.0.1"},
      {[](LockFirewall& l) { return l.Engage({"239.1.1.1"}); }, "239.1.1.1"},
      {[](LockFirewall& l) { return l.Engage({"255.255.255.255"}); }, "255.255.255.255"},
      {[](LockFirewall& l) { return l.Engage({"check.example"}); }, "check.example"},
      {[](LockFirewall& l) { return l.Engage({"1.2.3"}); }, "1.2.3"},
      {[](LockFirewall& l) { return l.TunnelUp("ppp0 accept", true); }, "ppp0 accept"},
      {[](LockFirewall& l) { return l.TunnelUp("", true); }, "\"\""},
  };
  for (const Case& c : cases) {
    RecordingFirewall firewall;
    LockFirewall lock(firewall);
    ASSERT_TRUE(lock.Engage({kServer}).ok);
    const std::optional<FirewallRules> before = firewall.table;
    FirewallResult result = c.call(lock);
    EXPECT_FALSE(result.ok) << c.named;
    EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
    EXPECT_EQ(firewall.table, before) << c.named;
    EXPECT_EQ(lock.WantedRules(), before) << c.named;
  }
}

// While fail is set, WantedRules stays at the last table the firewall accepted. So the later
// TunnelUp builds on kServer, not on the refused kNextServer.
TEST(LockFirewallTest, AFailedChangeKeepsTheStateItCouldNotLeave) {
  RecordingFirewall firewall;
  LockFirewall lock(firewall);
  ASSERT_TRUE(lock.Engage({kServer}).ok);
  firewall.fail = true;
  EXPECT_FALSE(lock.Engage({kNextServer}).ok);
  EXPECT_FALSE(lock.TunnelUp("ppp0", true).ok);
  EXPECT_EQ(lock.WantedRules(), firewall.table);  // still the first server, no tunnel
  firewall.fail = false;
  EXPECT_TRUE(lock.TunnelUp("ppp0", false).ok);
  EXPECT_EQ(firewall.table, (FirewallRules{{kServer}, {"ppp0"}, true, true}));
}

// The first call clears a table a killed run left behind; the second finds none and still reports
// success.
TEST(LockFirewallTest, LeftoverRemovalIsIdempotent) {
  RecordingFirewall firewall;
  firewall.table = FirewallRules{{kServer}, {}, true, true};  // a killed run's table
  EXPECT_TRUE(RemoveLeftoverFirewall(firewall).ok);
  EXPECT_FALSE(firewall.Installed());
  EXPECT_TRUE(RemoveLeftoverFirewall(firewall).ok);
}

}  // namespace
}  // namespace tarvo
