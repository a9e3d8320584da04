#include "platform/sim/sim_dialer.h"

#include <gtest/gtest.h>

#include "platform/sim/virtual_scheduler.h"

namespace tarvo {
namespace {

EntryProperties LineEntry(const std::string& server = "203.0.113.7") {
  EntryProperties entry = EntryProperties::Defaults();
  entry.DeviceType = "vpn";
  entry.DeviceName = "WAN Miniport (PPTP)";
  entry.VpnStrategy = kVpnPptpFirst;
  entry.LocalPhoneNumber = server;
  entry.UserName = "player1";
  entry.Password = "secret";
  return entry;
}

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
  RasHandle Dial(const std::string& name = "0305789045") {
    EntryProperties entry = LineEntry();
    EXPECT_EQ(dialer.PutAllEntryProps(name, entry), 0);
    EXPECT_EQ(dialer.PutDialProps(name, entry), 0);
    DialParams params;
    EXPECT_EQ(dialer.GetDialParams(name, params), 0);
    RasHandle handle = 0;
    EXPECT_EQ(dialer.ConnectEx(params, handle), 0);
    return handle;
  }

  VirtualScheduler scheduler;
  SimDialer dialer{scheduler};
};

TEST_F(SimDialerTest, DefaultDialConnectsAfterThreeSecondsThroughProgressStates) {
  RasHandle handle = Dial();
  ASSERT_NE(handle, 0u);
  struct Expected {
    uint64_t atMs;
    int state;
  };
  for (auto [atMs, state] :
       {Expected{0, kRasOpenPort}, Expected{499, kRasOpenPort}, Expected{500, kRasConnectDevice},
        Expected{1500, kRasAuthenticate}, Expected{2999, kRasAuthenticate},
        Expected{3000, kRasConnected}, Expected{60000, kRasConnected}}) {
    scheduler.Advance(atMs - scheduler.TickMs());
    EXPECT_EQ(dialer.ConnectState(), state) << "at " << atMs << " ms";
  }
  EXPECT_EQ(dialer.GetMessText(), "Connected/Online");
  ProtocolInfo info;
  ASSERT_EQ(dialer.GetProtocolEx(handle, info), 0);
  EXPECT_EQ(info.ClientIP, "10.8.0.2");
}

TEST_F(SimDialerTest, ScriptedErrorEndsTheDialAndStaysUntilHangUp) {
  dialer.ScriptNextDial(SimDialScript::FailsWith(kErrorAuthenticationFailure, 2000));
  RasHandle handle = Dial();
  scheduler.Advance(1999);
  EXPECT_FALSE(IsDialError(dialer.ConnectState()));
  scheduler.Advance(1);
  EXPECT_EQ(dialer.ConnectState(), kErrorAuthenticationFailure);
  scheduler.Advance(20000);
  EXPECT_EQ(dialer.ConnectState(), kErrorAuthenticationFailure);
  EXPECT_EQ(dialer.GetMessText(), dialer.StatusStr(kErrorAuthenticationFailure));
  ProtocolInfo info;
  EXPECT_NE(dialer.GetProtocolEx(handle, info), 0);
  ActiveConnection active;
  dialer.GetConnection(active);
  EXPECT_EQ(active.CurRasConn, 0u) << "a failed dial is no active connection";

  EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
  EXPECT_EQ(dialer.ConnectState(), kRasNoState);
  EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0) << "hanging up twice is harmless";
}

TEST_F(SimDialerTest, DropOnDemandAndScriptedDropGiveDisconnected) {
  RecordingObserver observer;
  dialer.SetLinkObserver(&observer);
  RasHandle first = Dial("1");
  scheduler.Advance(5000);
  ASSERT_EQ(dialer.ConnectState(), kRasConnected);
  dialer.DropLinks();
  EXPECT_EQ(dialer.ConnectState(), kRasDisconnected);
  EXPECT_EQ(dialer.CurrentStatusEx(first, 0), 0);
  EXPECT_EQ(dialer.ConnectState(), kRasDisconnected) << "the drop is kept until the hang-up";

  SimDialScript dropsLater = SimDialScript::ConnectsAfter(1000);
  dropsLater.steps.push_back({4000, kRasDisconnected});
  dialer.ScriptNextDial(dropsLater);
  Dial("2");
  scheduler.Advance(2000);
  EXPECT_EQ(dialer.ConnectState(), kRasConnected);
  scheduler.Advance(2000);
  EXPECT_EQ(dialer.ConnectState(), kRasDisconnected);

  EXPECT_EQ(observer.events, (std::vector<std::string>{"up ppp0 10.8.0.2 10.8.0.1", "down ppp0",
                                                       "up ppp0 10.8.0.3 10.8.0.1", "down ppp0"}));
}

TEST_F(SimDialerTest, CountersGrowWhileUpAndWrapAt32Bits) {
  RasHandle handle = Dial();
  dialer.SetPerfRasConn(1, handle);
  EXPECT_NE(dialer.GetPerfStats(), 0) << "no counters before the link is up";
  EXPECT_EQ(dialer.PerfXmitCur(0), 0u);

  scheduler.Advance(3000 + 10000);
  ASSERT_EQ(dialer.GetPerfStats(), 0);
  EXPECT_EQ(dialer.PerfXmitCur(0), 60000u);
  EXPECT_EQ(dialer.PerfRecvCur(0), 480000u);

  const uint64_t above31 = (uint64_t{1} << 31) + 5;
  const uint64_t above32 = (uint64_t{1} << 32) + 7;
  dialer.SetTraffic(handle, above31, above32);
  ASSERT_EQ(dialer.GetPerfStats(), 0);
  EXPECT_EQ(dialer.PerfXmitCur(0), 2147483653u);
  EXPECT_EQ(dialer.PerfRecvCur(0), 7u);

  scheduler.Advance(1000);
  dialer.GetPerfStats();
  EXPECT_EQ(dialer.PerfXmitCur(0), 2147483653u + 6000u);

  dialer.ResetPerfStats();
  EXPECT_EQ(dialer.PerfXmitCur(0), 0u);
  EXPECT_EQ(dialer.PerfRasConn(1), 0u);
}

TEST_F(SimDialerTest, EntriesKeepTheirCredentialsApartFromTheirProperties) {
  EXPECT_EQ(dialer.ValidateName(""), kErrorInvalidName);
  EXPECT_EQ(dialer.ValidateName("0305789045"), 0);
  RasHandle handle = Dial("0305789045");
  EXPECT_EQ(dialer.ValidateName("0305789045"), kErrorAlreadyExists);

  EntryProperties read;
  ASSERT_EQ(dialer.GetEntryProperties("0305789045", read), 0);
  EXPECT_EQ(read.PhoneCanonical, "203.0.113.7");
  EXPECT_TRUE(read.Password.empty());
  ASSERT_EQ(dialer.Dials().size(), 1u);
  EXPECT_EQ(dialer.Dials()[0].entry.UserName, "player1");
  EXPECT_EQ(dialer.Dials()[0].entry.Password, "secret");

  EXPECT_EQ(dialer.DeletePhonebook("0305789045"), 0);
  EXPECT_EQ(dialer.DeletePhonebook("0305789045"), kErrorCannotFindPhonebookEntry);
  EXPECT_EQ(dialer.GetEntryProperties("0305789045", read), kErrorCannotFindPhonebookEntry);
  scheduler.Advance(5000);
  EXPECT_EQ(dialer.ConnectState(), kRasConnected) << "deleting the entry leaves the link up";
  ActiveConnection active;
  dialer.GetConnection(active);
  EXPECT_EQ(active.CurConnName, "0305789045");
  EXPECT_EQ(active.CurRasConn, handle);
}

TEST_F(SimDialerTest, RefusesWhatTheRealBackendRefuses) {
  EntryProperties entry = LineEntry("1.2.3.4;reboot");
  EXPECT_EQ(dialer.PutAllEntryProps("1", entry), kErrorInvalidParameter);
  EXPECT_EQ(dialer.PutAllEntryProps("1a", LineEntry()), kErrorInvalidName);
  EXPECT_TRUE(dialer.EntryNames().empty());
  EXPECT_EQ(dialer.PutAllEntryProps("1", LineEntry()), 0);
  EntryProperties badPassword = LineEntry();
  badPassword.Password = "line\nbreak";
  EXPECT_EQ(dialer.PutDialProps("1", badPassword), kErrorInvalidParameter);
}

TEST_F(SimDialerTest, InjectedFailuresHitOnlyTheNextCall) {
  dialer.FailNext(SimDialerOperation::ConnectEx, kErrorPortNotAvailable);
  EntryProperties entry = LineEntry();
  dialer.PutAllEntryProps("7", entry);
  dialer.PutDialProps("7", entry);
  DialParams params{"7", "player1"};
  RasHandle handle = 0;
  EXPECT_EQ(dialer.ConnectEx(params, handle), kErrorPortNotAvailable);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(dialer.ConnectState(), kRasNoState);
  EXPECT_EQ(dialer.ConnectEx(params, handle), 0);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(dialer.ConnectEx(params, handle), kErrorDialAlreadyInProgress);
}

TEST_F(SimDialerTest, ConcurrentLinksGetTheirOwnInterfaces) {
  RecordingObserver observer;
  dialer.SetLinkObserver(&observer);
  RasHandle a = Dial("1");
  RasHandle b = Dial("2");
  scheduler.Advance(3000);
  EXPECT_EQ(dialer.CurrentStatusEx(a, 0), 0);
  EXPECT_EQ(dialer.ConnectState(), kRasConnected);
  EXPECT_EQ(dialer.CurrentStatusEx(b, 0), 0);
  EXPECT_EQ(dialer.ConnectState(), kRasConnected);
  dialer.DisconnectEx(a, 0, 3000, false);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"up ppp0 10.8.0.2 10.8.0.1",
                                                       "up ppp1 10.8.0.3 10.8.0.1", "down ppp0"}));
  EXPECT_EQ(dialer.ActiveHandles(), std::vector<RasHandle>{b});
}

// As the real dialer waits for pppd to end, a hang-up with Events runs the timers for its time;
// the handle is no longer known from its start, and a hang-up of it from a tick finds nothing.
TEST_F(SimDialerTest, HangUpRunsTheTimersWhileItWaitsWithEvents) {
  dialer.SetHangUpMs(300);
  RasHandle handle = Dial();
  scheduler.Advance(3000);
  std::vector<int> seen;
  auto tick = scheduler.CreateTimer("linkStatus", 100, [&] {
    dialer.CurrentStatusEx(handle, 0);
    seen.push_back(dialer.ConnectState());
    EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
  });
  tick->Start();
  uint64_t before = scheduler.TickMs();
  EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
  EXPECT_EQ(scheduler.TickMs() - before, 300u);
  EXPECT_EQ(seen, (std::vector<int>{kRasNoState, kRasNoState, kRasNoState}));

  handle = Dial("2");
  scheduler.Advance(3000);
  seen.clear();
  before = scheduler.TickMs();
  EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, false), 0);
  EXPECT_EQ(scheduler.TickMs(), before) << "without Events nothing runs meanwhile";
  EXPECT_TRUE(seen.empty());
}

TEST_F(SimDialerTest, ServerLookUpsAnswerOnTheSchedulersTimeAsScripted) {
  std::vector<std::string> answers;
  auto record = [&](std::optional<std::string> address) {
    answers.push_back(address.value_or("none"));
  };
  dialer.ScriptServerLookup("vpn.example.test", "198.51.100.9", 2000);
  dialer.ScriptServerLookupHangs("hang.example.test");
  dialer.LookUpServer("vpn.example.test", record);
  dialer.LookUpServer("hang.example.test", record);
  dialer.LookUpServer("unknown.example.test", record);
  dialer.LookUpServer("203.0.113.7", record);
  EXPECT_TRUE(answers.empty()) << "answers come later, from the scheduler";
  scheduler.RunPosted();
  EXPECT_EQ(answers, (std::vector<std::string>{"none", "203.0.113.7"}));
  scheduler.Advance(1999);
  EXPECT_EQ(answers.size(), 2u);
  scheduler.Advance(1);
  EXPECT_EQ(answers.back(), "198.51.100.9");
  scheduler.Advance(60000);
  EXPECT_EQ(answers.size(), 3u) << "a scripted answer comes once; a hung look-up never";
  EXPECT_EQ(
      dialer.ServerLookups(),
      (std::vector<std::string>{"vpn.example.test", "hang.example.test", "unknown.example.test"}));
}

}  // namespace
}  // namespace tarvo
