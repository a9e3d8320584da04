// The RAS dialer's own checks, made before RAS is asked, and its look-up of a server's host name.
// Wine's RAS answers every call with success and dials nothing, so the dial is not tested here.
#include "platform/windows/ras_dialer.h"

#include <gtest/gtest.h>

#include "platform/linux/event_loop_scheduler.h"
#include "wine.h"

namespace tarvo {
namespace {

// Each test gets its own scheduler and a dialer built on it, and the dialer's later answers arrive
// through that scheduler.
class RasDialerTest : public ::testing::Test {
 protected:
  EventLoopScheduler scheduler;
  RasDialer dialer{scheduler};
};

TEST_F(RasDialerTest, NamesAndProfilesAreCheckedBeforeThePhoneBook) {
  LinkProfile profile = ClientLinkProfile("vpn.example.net", TunnelProtocol::Pptp, true);
  profile.userName = "gamer";
  profile.password = "secret";
  // Names refused by the profile-name rule: empty, letters, a space, a path step, and 34 digits,
  // which is past the length limit.
  for (const char* name : {"", "abc", "12 3", "..\\12", "1234567890123456789012345678901234"}) {
    EXPECT_EQ(dialer.SaveProfile(name, profile), DialError::InvalidName) << name;
    EXPECT_EQ(dialer.LoadProfile(name), std::nullopt) << name;
    EXPECT_EQ(dialer.DeleteProfile(name), DialError::InvalidName) << name;
    // The link starts at 99, so the check below shows that a refused Dial resets it to 0.
    LinkId link = 99;
    EXPECT_EQ(dialer.Dial(name, link), DialError::InvalidName) << name;
    EXPECT_EQ(link, 0u);
  }
  // The server text is refused when it is empty or holds a space, an option-like word or a command
  // separator.
  for (const char* server : {"", "vpn example", "1.2.3.4 -x", "host;calc"}) {
    profile.server = server;
    EXPECT_EQ(dialer.SaveProfile("1734567890", profile), DialError::InvalidProfile) << server;
  }
  profile.server = "203.0.113.9";
  // A newline in the password is refused too, even with a valid address as the server.
  profile.password = "new\nline";
  EXPECT_EQ(dialer.SaveProfile("1734567890", profile), DialError::InvalidProfile);
}

TEST_F(RasDialerTest, AMachineWithoutAVpnDeviceCannotHoldAProfile) {
  // Under Wine no VPN device exists, so SaveProfile reports ProgramsUnavailable.
  if (!testing::UnderWine()) GTEST_SKIP() << "a Windows machine has its WAN miniports";
  LinkProfile profile = ClientLinkProfile("203.0.113.9", TunnelProtocol::L2tp, false);
  EXPECT_EQ(dialer.SaveProfile("1734567890", profile), DialError::ProgramsUnavailable);
}

TEST_F(RasDialerTest, NoLinkIsNeverALink) {
  // Link id 0 is no link: it reads as Unknown, hanging it up reports None, and it has no addresses
  // or traffic.
  EXPECT_EQ(dialer.State(0), LinkState{LinkPhase::Unknown});
  EXPECT_EQ(dialer.HangUp(0, std::chrono::milliseconds(100), false), DialError::None);
  EXPECT_EQ(dialer.Addresses(0), std::nullopt);
  EXPECT_EQ(dialer.Traffic(0), std::nullopt);
}

TEST_F(RasDialerTest, ServerNamesAreLookedUpAwayFromTheCallerAndAnsweredOnTheMainThread) {
  std::vector<std::optional<std::string>> answers;
  auto record = [&](std::optional<std::string> address) { answers.push_back(address); };
  dialer.LookUpServer("198.51.100.4", record);  // an address answers itself
  dialer.LookUpServer("bad name;x", record);    // not a host name: never looked up
  // Both answers came before LookUpServer returned, in the order of the calls.
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"198.51.100.4", std::nullopt}));

  answers.clear();
  dialer.LookUpServer("localhost", record);
  EXPECT_TRUE(answers.empty());  // later, through the scheduler
  // Pumps the scheduler until the resolver answers or ten seconds pass.
  const uint64_t until = scheduler.TickMs() + 10000;
  scheduler.RunUntil([&] { return !answers.empty() || scheduler.TickMs() > until; }, 20);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  // localhost must resolve to some 127.x.x.x address; rfind at position 0 checks that prefix.
  EXPECT_EQ(answers[0]->rfind("127.", 0), 0u) << *answers[0];
}

}  // namespace
}  // namespace tarvo
