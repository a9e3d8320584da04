/*
 * Drives SimDialer on a VirtualScheduler, so time moves only when a test calls Advance or
 * RunPosted, and each timing is checked to the millisecond. The fixture saves a profile and dials
 * it in one call. Each test then advances the scheduler and reads State, Addresses, Traffic or the
 * observer's events. Scripts given beforehand decide a dial's phases, a failure injected into the
 * next call of an operation, or a name look-up's answer. A RecordingObserver turns link up and
 * down callbacks into strings, so the order of interface names and addresses can be compared as
 * one list.
 */
#include "platform/sim/sim_dialer.h"

#include <gtest/gtest.h>

#include "platform/sim/virtual_scheduler.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// A PPTP profile for the given server with a fixed user name and password; the default server is a
// plain address.
LinkProfile LineProfile(const std::string& server = "203.0.113.7") {
  LinkProfile profile = ClientLinkProfile(server, TunnelProtocol::Pptp, true);
  profile.userName = "player1";
  profile.password = "secret";
  return profile;
}

// States holding only a phase, for comparison with what State returns.
constexpr LinkState kUp{LinkPhase::Up};
constexpr LinkState kEnded{LinkPhase::Ended};
constexpr LinkState kUnknown{LinkPhase::Unknown};

// Records each callback as one string, "up <ifname> <client> <server>" or "down <ifname>", in the
// order they arrive.
class RecordingObserver : public SimLinkObserver {
 public:
  void SimLinkUp(const std::string& ifname, const std::string& clientIp,
                 const std::string& serverIp) override {
    events.push_back("up " + ifname + " " + clientIp + " " + serverIp);
  }
  void SimLinkDown(const std::string& ifname) override { events.push_back("down " + ifname); }
  std::vector<std::string> events;
};

class SimDialerTest : public ::testing::Test {
 protected:
  // Saves the profile under the name and dials it, expecting both to succeed. link starts at 0,
  // which is what a failed dial leaves behind.
  LinkId Dial(const std::string& name = "0305789045") {
    EXPECT_EQ(dialer.SaveProfile(name, LineProfile()), DialError::None);
    LinkId link = 0;
    EXPECT_EQ(dialer.Dial(name, link), DialError::None);
    return link;
  }

  VirtualScheduler scheduler;
  // Built over scheduler and declared after it, so the dialer's timers run on the virtual clock
  // that exists before the dialer does.
  SimDialer dialer{scheduler};
};

TEST_F(SimDialerTest, DefaultDialConnectsAfterThreeSecondsThroughProgressStates) {
  LinkId link = Dial();
  ASSERT_NE(link, 0u);
  struct Expected {
    uint64_t atMs;
    LinkPhase phase;
  };
  // Times count from the dial. The default dial is Preparing until 500 ms, Reaching until 1500 ms,
  // Authenticating until 3000 ms, and Up from then on.
  for (auto [atMs, phase] :
       {Expected{0, LinkPhase::Preparing}, Expected{499, LinkPhase::Preparing},
        Expected{500, LinkPhase::Reaching}, Expected{1500, LinkPhase::Authenticating},
        Expected{2999, LinkPhase::Authenticating}, Expected{3000, LinkPhase::Up},
        Expected{60000, LinkPhase::Up}}) {
    // Advances by the difference from the current tick, so the entries must stay in ascending
    // order.
    scheduler.Advance(atMs - scheduler.TickMs());
    EXPECT_EQ(dialer.State(link), LinkState{phase}) << "at " << atMs << " ms";
  }
  std::optional<LinkAddresses> addresses = dialer.Addresses(link);
  ASSERT_TRUE(addresses);
  EXPECT_EQ(addresses->local, "10.8.0.2");
}

TEST_F(SimDialerTest, ScriptedErrorEndsTheDialAndStaysUntilHangUp) {
  // Applies to the next Dial only: that dial fails with AuthenticationRefused 2000 ms after it
  // starts.
  dialer.ScriptNextDial(SimDialScript::FailsWith(DialError::AuthenticationRefused, 2000));
  LinkId link = Dial();
  const LinkState refused{LinkPhase::Failed, DialError::AuthenticationRefused};
  scheduler.Advance(1999);
  EXPECT_NE(dialer.State(link).phase, LinkPhase::Failed);
  scheduler.Advance(1);
  EXPECT_EQ(dialer.State(link), refused);
  // A failed state does not clear with time; only a hang-up removes it.
  scheduler.Advance(20000);
  EXPECT_EQ(dialer.State(link), refused);
  EXPECT_FALSE(dialer.Addresses(link));
  EXPECT_FALSE(dialer.FirstActiveLink()) << "a failed dial is no active link";

  // After the hang-up the id is unknown, and a second hang-up of it still returns None.
  EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
  EXPECT_EQ(dialer.State(link), kUnknown);
  EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None) << "hanging up twice is harmless";
}

TEST_F(SimDialerTest, DropOnDemandAndScriptedDropGiveDisconnected) {
  RecordingObserver observer;
  dialer.SetLinkObserver(&observer);
  LinkId first = Dial("1");
  scheduler.Advance(5000);
  ASSERT_EQ(dialer.State(first), kUp);
  // DropLinks ends the up link at once, and reading its state twice does not consume the drop.
  dialer.DropLinks();
  EXPECT_EQ(dialer.State(first), kEnded);
  EXPECT_EQ(dialer.State(first), kEnded) << "the drop is kept until the hang-up";

  SimDialScript dropsLater = SimDialScript::ConnectsAfter(1000);
  // An extra step at 4000 ms ends the link that came up at 1000 ms: it reads Up at 2000 and Ended
  // at 4000.
  dropsLater.steps.push_back({4000, kEnded});
  dialer.ScriptNextDial(dropsLater);
  LinkId second = Dial("2");
  scheduler.Advance(2000);
  EXPECT_EQ(dialer.State(second), kUp);
  scheduler.Advance(2000);
  EXPECT_EQ(dialer.State(second), kEnded);

  EXPECT_EQ(observer.events, (std::vector<std::string>{"up ppp0 10.8.0.2 10.8.0.1", "down ppp0",
                                                       "up ppp0 10.8.0.3 10.8.0.1", "down ppp0"}));
}

// The dialer reports whole 64-bit byte counts; the engine keeps their low 32 bits.
TEST_F(SimDialerTest, TrafficGrowsWhileUpBeyond32Bits) {
  LinkId link = Dial();
  EXPECT_FALSE(dialer.Traffic(link)) << "no counters before the link is up";

  // Ten seconds after the link came up at 3000 ms the counters read 60000 sent and 480000
  // received, so 6000 and 48000 bytes per second.
  scheduler.Advance(3000 + 10000);
  std::optional<LinkTraffic> traffic = dialer.Traffic(link);
  ASSERT_TRUE(traffic);
  EXPECT_EQ(traffic->sent, 60000u);
  EXPECT_EQ(traffic->received, 480000u);

  // One value just above 2^31 and one just above 2^32; both must come back whole.
  const uint64_t above31 = (uint64_t{1} << 31) + 5;
  const uint64_t above32 = (uint64_t{1} << 32) + 7;
  dialer.SetTraffic(link, above31, above32);
  traffic = dialer.Traffic(link);
  ASSERT_TRUE(traffic);
  EXPECT_EQ(traffic->sent, above31);
  EXPECT_EQ(traffic->received, above32);

  scheduler.Advance(1000);
  // Counting goes on from the values set: one more second adds 6000 to sent.
  EXPECT_EQ(dialer.Traffic(link)->sent, above31 + 6000u);
  // Once hung up the link has no counters at all.
  dialer.HangUp(link, 0ms, false);
  EXPECT_FALSE(dialer.Traffic(link));
}

TEST_F(SimDialerTest, ProfilesKeepTheirPasswordToThemselves) {
  // An empty name is refused, and loading before any save finds nothing.
  EXPECT_EQ(dialer.SaveProfile("", LineProfile()), DialError::InvalidName);
  EXPECT_FALSE(dialer.LoadProfile("0305789045"));
  LinkId link = Dial("0305789045");

  std::optional<LinkProfile> read = dialer.LoadProfile("0305789045");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->server, "203.0.113.7");
  EXPECT_EQ(read->userName, "player1");
  // A loaded profile comes back without its password, while the record of the dial in Dials()
  // keeps the password that was used.
  EXPECT_TRUE(read->password.empty());
  ASSERT_EQ(dialer.Dials().size(), 1u);
  EXPECT_EQ(dialer.Dials()[0].profile.userName, "player1");
  EXPECT_EQ(dialer.Dials()[0].profile.password, "secret");

  EXPECT_EQ(dialer.DeleteProfile("0305789045"), DialError::None);
  // Deleting the same profile again reports NoSuchProfile.
  EXPECT_EQ(dialer.DeleteProfile("0305789045"), DialError::NoSuchProfile);
  EXPECT_FALSE(dialer.LoadProfile("0305789045"));
  scheduler.Advance(5000);
  EXPECT_EQ(dialer.State(link), kUp) << "deleting the profile leaves the link up";
  std::optional<ActiveLink> active = dialer.FirstActiveLink();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->profileName, "0305789045");
  EXPECT_EQ(active->link, link);
}

TEST_F(SimDialerTest, RefusesWhatTheRealBackendRefuses) {
  // A server holding ';' is refused as InvalidProfile and a name with a letter as InvalidName;
  // neither leaves a profile behind.
  EXPECT_EQ(dialer.SaveProfile("1", LineProfile("1.2.3.4;reboot")), DialError::InvalidProfile);
  EXPECT_EQ(dialer.SaveProfile("1a", LineProfile()), DialError::InvalidName);
  EXPECT_TRUE(dialer.ProfileNames().empty());
  LinkProfile badPassword = LineProfile();
  badPassword.password = "line\nbreak";
  // A newline in the password is refused as well.
  EXPECT_EQ(dialer.SaveProfile("1", badPassword), DialError::InvalidProfile);
  EXPECT_TRUE(dialer.ProfileNames().empty());
  EXPECT_EQ(dialer.SaveProfile("1", LineProfile()), DialError::None);
}

TEST_F(SimDialerTest, InjectedFailuresHitOnlyTheNextCall) {
  // The injected error hits the next Dial only: the id stays 0 and reads as unknown, and the
  // following Dial succeeds.
  dialer.FailNext(SimDialerOperation::Dial, DialError::ProgramsUnavailable);
  dialer.SaveProfile("7", LineProfile());
  LinkId link = 0;
  EXPECT_EQ(dialer.Dial("7", link), DialError::ProgramsUnavailable);
  EXPECT_EQ(link, 0u);
  EXPECT_EQ(dialer.State(link), kUnknown);
  EXPECT_EQ(dialer.Dial("7", link), DialError::None);
  EXPECT_NE(link, 0u);
  // A profile whose link is still in progress cannot be dialled again.
  EXPECT_EQ(dialer.Dial("7", link), DialError::AlreadyDialling);

  dialer.FailNext(SimDialerOperation::SaveProfile, DialError::CannotWriteProfile);
  EXPECT_EQ(dialer.SaveProfile("8", LineProfile()), DialError::CannotWriteProfile);
  EXPECT_EQ(dialer.SaveProfile("8", LineProfile()), DialError::None);
}

TEST_F(SimDialerTest, ConcurrentLinksGetTheirOwnInterfaces) {
  RecordingObserver observer;
  dialer.SetLinkObserver(&observer);
  LinkId a = Dial("1");
  LinkId b = Dial("2");
  scheduler.Advance(3000);
  EXPECT_EQ(dialer.State(a), kUp);
  EXPECT_EQ(dialer.State(b), kUp);
  dialer.HangUp(a, 3000ms, false);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"up ppp0 10.8.0.2 10.8.0.1",
                                                       "up ppp1 10.8.0.3 10.8.0.1", "down ppp0"}));
  // After the hang-up only b is listed as active.
  EXPECT_EQ(dialer.ActiveLinks(), std::vector<LinkId>{b});
}

// As the real dialer waits for pppd to end, a hang-up that keeps the timers running runs them
// for its time; the link is no longer known from its start, and a hang-up of it from a tick finds
// nothing.
TEST_F(SimDialerTest, HangUpRunsTheTimersWhileItWaitsWithEvents) {
  // Each hang-up takes 300 virtual ms.
  dialer.SetHangUpMs(300);
  LinkId link = Dial();
  scheduler.Advance(3000);
  std::vector<LinkState> seen;
  // A 100 ms timer that reads the state and then hangs up the same link from inside its own tick.
  auto tick = scheduler.CreateTimer("linkStatus", 100, [&] {
    seen.push_back(dialer.State(link));
    EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
  });
  tick->Start();
  uint64_t before = scheduler.TickMs();
  EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
  // With true the hang-up advances the clock its full 300 ms, so the tick fires at 100, 200 and
  // 300 ms. Each tick already sees the link as unknown, and its nested hang-up finds nothing and
  // returns None.
  EXPECT_EQ(scheduler.TickMs() - before, 300u);
  EXPECT_EQ(seen, (std::vector<LinkState>{kUnknown, kUnknown, kUnknown}));

  link = Dial("2");
  scheduler.Advance(3000);
  seen.clear();
  before = scheduler.TickMs();
  // With false the clock stays still, so the timer started above never fires.
  EXPECT_EQ(dialer.HangUp(link, 3000ms, false), DialError::None);
  EXPECT_EQ(scheduler.TickMs(), before) << "without the timers nothing runs meanwhile";
  EXPECT_TRUE(seen.empty());
}

TEST_F(SimDialerTest, ServerLookUpsAnswerOnTheSchedulersTimeAsScripted) {
  std::vector<std::string> answers;
  auto record = [&](std::optional<std::string> address) {
    answers.push_back(address.value_or("none"));
  };
  // The first name is answered with its address after 2000 ms; the second name never gets an
  // answer.
  dialer.ScriptServerLookup("vpn.example.test", "198.51.100.9", 2000);
  dialer.ScriptServerLookupHangs("hang.example.test");
  dialer.LookUpServer("vpn.example.test", record);
  dialer.LookUpServer("hang.example.test", record);
  dialer.LookUpServer("unknown.example.test", record);
  dialer.LookUpServer("203.0.113.7", record);
  EXPECT_TRUE(answers.empty()) << "answers come later, from the scheduler";
  // Running posted tasks delivers the immediate answers in call order: the unscripted name gets
  // none and a literal address answers with itself.
  scheduler.RunPosted();
  EXPECT_EQ(answers, (std::vector<std::string>{"none", "203.0.113.7"}));
  scheduler.Advance(1999);
  EXPECT_EQ(answers.size(), 2u);
  scheduler.Advance(1);
  EXPECT_EQ(answers.back(), "198.51.100.9");
  scheduler.Advance(60000);
  EXPECT_EQ(answers.size(), 3u) << "a scripted answer comes once; a hung look-up never";
  // Only names are recorded as look-ups; the literal address is not.
  EXPECT_EQ(
      dialer.ServerLookups(),
      (std::vector<std::string>{"vpn.example.test", "hang.example.test", "unknown.example.test"}));
}

}  // namespace
}  // namespace tarvo
