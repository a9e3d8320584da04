// The disconnect, the redial watch, the automatic and the one-key IP change, and the exit item.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "net/network_lock.h"
#include "protocol/endpoints.h"

namespace tarvo::testing {
namespace {

class DisconnectTest : public EngineTest {
 protected:
  std::size_t HangUps() const {
    std::size_t count = 0;
    for (const std::string& call : dialer_.Calls())
      if (call.rfind("HangUp(", 0) == 0) ++count;
    return count;
  }
};

TEST_F(DisconnectTest, DisconnectWithNoLinkOnlyReturnsTheControlsToIdle) {
  main_->DisconnectLink();
  EXPECT_TRUE(IdleControls());
  EXPECT_EQ(HangUps(), 0u);
  EXPECT_EQ(net_.DeleteCalls(), 0u);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(Status(), "Disconected");
  EXPECT_EQ(state().Caption(MainControl::statusBarMessage), "Disconnected");
}

TEST_F(DisconnectTest, DisconnectEndsTheLinkAndItsRoutesButKeepsTheLockClosed) {
  session().preferences.networkLock = NetworkLock::On;
  session().preferences.autoIpChangeOn = true;
  session().preferences.autoIpChangeSeconds = 30;
  ChooseRouteSet(1);
  ConnectAndWaitUp();
  ASSERT_TRUE(session().link.connected);
  ASSERT_TRUE(session().changes.gameRoutesAdded);
  ASSERT_TRUE(HasRouteTo(kGameNet1));
  ASSERT_TRUE(HasRouteTo("198.51.100.1"));

  main_->DisconnectLink();
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_EQ(session().link.link, 0u);
  EXPECT_TRUE(IdleControls());
  EXPECT_FALSE(session().link.connected);
  EXPECT_EQ(state().Get(MainControl::linkLineLabel).fontColor, FontColor::WindowText);
  EXPECT_EQ(state().Get(MainControl::linkTrafficLabel).fontColor, FontColor::WindowText);
  EXPECT_FALSE(HasRouteTo(kGameNet1));
  EXPECT_FALSE(HasRouteTo("198.51.100.1"));
  EXPECT_FALSE(session().changes.serverRouteAdded);
  EXPECT_TRUE(session().changes.defaultRouteRemoved);
  EXPECT_FALSE(HasDefaultRoute());
  for (LinkTimer id : {LinkTimer::traffic, LinkTimer::statusReport, LinkTimer::linkCheck,
                       LinkTimer::redialCheck, LinkTimer::autoIpChange})
    EXPECT_FALSE(TimerRunning(id));
  EXPECT_EQ(engine_->link().counters, LinkCounters{});
}

TEST_F(DisconnectTest, TwinOfTheDisconnectLeavesTheAutomaticChangeRunning) {
  session().preferences.autoIpChangeOn = true;
  session().preferences.autoIpChangeSeconds = 30;
  ConnectAndWaitUp();
  engine_->disconnectSequence().DisconnectForIpChange();
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_TRUE(TimerRunning(LinkTimer::autoIpChange));
}

TEST_F(DisconnectTest, DropWithoutRedialTellsTheUserAndStaysIdle) {
  session().preferences.autoRedialOn = false;
  ChooseRouteSet(1);
  ConnectAndWaitUp();
  dialer_.DropLinks();
  Advance(20000);
  EXPECT_EQ(view_.balloons.back(),
            (RecordedBalloon{"Status Info", "vpn is disconnected", MainLinkPresenter::kBalloonTimeoutMs}));
  EXPECT_EQ(Status(), "Disconnected");
  EXPECT_FALSE(session().link.connected);
  EXPECT_FALSE(state().Enabled(MainControl::routeSetList));
  EXPECT_TRUE(state().Enabled(MainControl::connectButton));
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_EQ(session().link.redialCount, 0);
  EXPECT_FALSE(session().changes.gameRoutesAdded);
  EXPECT_FALSE(HasRouteTo(kGameNet1));
  EXPECT_FALSE(TimerRunning(LinkTimer::traffic));
  // The watch keeps looking, and a link that is gone is never redialled.
  Advance(60000);
  EXPECT_EQ(dialer_.Dials().size(), 1u);
}

TEST_F(DisconnectTest, DropWithRedialDialsAgainAtOnceAndThenWatchesAtItsOwnInterval) {
  session().preferences.autoRedialOn = true;
  session().preferences.autoRedialSeconds = 15;
  ConnectAndWaitUp();
  dialer_.DropLinks();
  Advance(20000);
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  EXPECT_EQ(session().link.redialCount, 1);
  Timer& watch = engine_->timer(LinkTimer::redialCheck);
  EXPECT_EQ(watch.Interval(), 15000);
  Advance(3000);
  EXPECT_TRUE(session().link.connected);

  // The next drop is seen 15 s after the redial.
  dialer_.DropLinks();
  Advance(15000);
  EXPECT_EQ(dialer_.Dials().size(), 3u);
  EXPECT_EQ(session().link.redialCount, 2);
}

TEST_F(DisconnectTest, RedialWatchStopsAtTwoHundredRedials) {
  session().preferences.autoRedialOn = true;
  session().preferences.autoRedialSeconds = 15;
  session().link.redialCount = 199;
  ConnectAndWaitUp();
  dialer_.DropLinks();
  Advance(20000);
  EXPECT_EQ(dialer_.Dials().size(), 2u);  // still redials
  EXPECT_EQ(session().link.redialCount, 200);
  EXPECT_FALSE(TimerRunning(LinkTimer::redialCheck));
  // The next link that comes up starts the watch again.
  Advance(3000);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(TimerRunning(LinkTimer::redialCheck));
}

class IpChangeTest : public EngineTest {
 protected:
  IpChangeTest() {
    session().preferences.autoIpChangeOn = true;
    session().preferences.autoIpChangeSeconds = 30;
  }
  // The hot key pressed at a moment of virtual time (also inside another handler's wait).
  void PressHotKeyAt(uint64_t atMs) {
    std::size_t index = presses_.size();
    presses_.push_back(scheduler_.CreateTimer(
        "hotkey", static_cast<int>(atMs - scheduler_.TickMs()), [this, index] {
          presses_[index]->Stop();
          main_->ChangeIp();
        }));
    presses_.back()->Start();
  }
  std::vector<std::string> DialledServers() const {
    std::vector<std::string> servers;
    for (const SimDialer::DialRecord& dial : dialer_.Dials())
      servers.push_back(dial.profile.server);
    return servers;
  }
  std::vector<std::unique_ptr<Timer>> presses_;
};

TEST_F(IpChangeTest, AutomaticChangeHopsDownTheTableAndWrapsToTheFirstRow) {
  ChooseLine(kIssuedLine);  // row 2 of 4
  ConnectAndWaitUp();
  Advance(40000);  // 40 s after the dial: disconnect, then the next line
  Advance(4000);
  EXPECT_EQ(DialledServers(), (std::vector<std::string>{"198.51.100.3", "198.51.100.4"}));
  EXPECT_EQ(state().Text(MainControl::lineList), kPrefixedLine);
  EXPECT_EQ(main_->table().Focused()->name, kPrefixedLine);
  EXPECT_EQ(session().link.currentLine.lock()->name, kPrefixedLine);

  Advance(40000);
  ASSERT_EQ(dialer_.Dials().size(), 3u);
  EXPECT_EQ(LastDialServer(), "198.51.100.1");  // after the last row, the first
  EXPECT_EQ(state().Text(MainControl::lineList), kOwnLine);
  EXPECT_TRUE(TimerRunning(LinkTimer::autoIpChange));
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(browser_.calls.empty());
}

TEST_F(IpChangeTest, OneRowTableReconnectsTheSameLineAndCleansTheBrowserWhenAsked) {
  session().preferences.autoIpChangeClearsBrowser = true;
  SetLineList("[Asia]\nHK1={198.51.100.1},95%,1,1\n");
  ConnectAndWaitUp();
  Advance(40000);
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  EXPECT_EQ(LastDialServer(), "198.51.100.1");
  EXPECT_EQ(browser_.calls, (std::vector<std::string>{"ClearIeCookies", "ClearIeCache"}));
}

TEST_F(IpChangeTest, WithoutAnEmbeddedBrowserTheCleanUpIsSkippedAndTheLineStillChanges) {
  app_.platform.browser = nullptr;
  RebuildEngine();
  session().preferences.autoIpChangeClearsBrowser = true;
  ConnectAndWaitUp();
  Advance(40000);
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  EXPECT_EQ(LastDialServer(), "198.51.100.2");
  EXPECT_TRUE(browser_.calls.empty());
}

TEST_F(IpChangeTest, SwitchedOffWhileArmedTheTickDoesNothingAndKeepsRunning) {
  ConnectAndWaitUp();
  session().preferences.autoIpChangeOn = false;
  Advance(100000);
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(TimerRunning(LinkTimer::autoIpChange));
}

TEST_F(IpChangeTest, HotKeyChangesFromTheFocusedRowAndIsRateLimitedFor27Seconds) {
  session().preferences.autoIpChangeOn = false;
  session().preferences.hotkeyOn = true;
  session().preferences.hotkeyClearsBrowser = true;
  ChooseLine(kOwnLine);
  ConnectAndWaitUp();
  ChooseLine(kOwnLine2);  // the user focuses another row meanwhile
  main_->ChangeIp();
  // 2 s pause, 1 s before the clean-up, 2 s before the dial.
  EXPECT_EQ(DialledServers(), (std::vector<std::string>{"198.51.100.1", "198.51.100.3"}));
  EXPECT_EQ(browser_.calls, (std::vector<std::string>{"ClearIeCookies", "ClearIeCache"}));
  EXPECT_EQ(view_.focus.back(), static_cast<int>(MainControl::lineTable));
  uint64_t changed = scheduler_.TickMs();
  EXPECT_TRUE(TimerRunning(LinkTimer::ipChangeRateLimit));

  // Presses 20 s and 27 s after the change are refused; the refusals do not extend the limit.
  PressHotKeyAt(changed + 20000);
  PressHotKeyAt(changed + 27000);
  PressHotKeyAt(changed + 27001);
  Advance(30000);
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(view_.messages[0].text,
            "You replace the IP too much, do not tired, please wait a moment");
  ASSERT_EQ(dialer_.Dials().size(), 3u);
  // The pauses, and the hang-up of the link between them.
  EXPECT_EQ(LastDial().atMs, changed + 27001 + 2000 + 1000 + kHangUpMs + 2000);
}

TEST_F(IpChangeTest, HotKeySwitchedOffOnlyStartsTheRateLimit) {
  session().preferences.hotkeyOn = false;
  ConnectAndWaitUp();
  main_->ChangeIp();
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(TimerRunning(LinkTimer::ipChangeRateLimit));
  main_->ChangeIp();
  EXPECT_EQ(view_.messages.size(), 1u);
}

TEST_F(IpChangeTest, HotKeyPressedDuringARunningChangeIsRefused) {
  session().preferences.autoIpChangeOn = false;
  session().preferences.hotkeyOn = true;
  ConnectAndWaitUp();
  PressHotKeyAt(scheduler_.TickMs() + 1000);  // during the first change's pause
  main_->ChangeIp();
  EXPECT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(dialer_.Dials().size(), 2u);
}

TEST_F(DisconnectTest, ExitFromTheTrayWhileConnectedDisconnectsFirst) {
  ConnectAndWaitUp();
  main_->ExitFromTray();
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_FALSE(session().link.connected);
  EXPECT_EQ(view_.closes, 1);
}

TEST_F(DisconnectTest, ExpiredAccountVerdictEndsTheLinkThroughTheEngine) {
  SetLineList(LineListOf("2"));
  ChooseLine(kIssuedLine);
  ConnectAndWaitUp();
  ASSERT_TRUE(main_->timer(MainTimer::expiryCheck).Running());
  Data().accounts().SetExpiry(kUser, 1);
  checks_->CheckExpiry();
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_FALSE(session().link.connected);
  EXPECT_FALSE(main_->timer(MainTimer::expiryCheck).Running());
  EXPECT_EQ(Status(), "Disconnected");
  ASSERT_EQ(view_.messages.size(), 1u);
}

// The hang-up waits with the timers running, as the real dialer does. A second stop that comes
// meanwhile (a click, a service verdict) leaves the link being hung up to the first: it is hung
// up once, and the outer stop ends on a handle that is still its own.
TEST_F(DisconnectTest, StopDuringTheHangUpWaitHangsUpOnce) {
  dialer_.SetHangUpMs(500);
  ConnectAndWaitUp();
  Timer* clickTimer = nullptr;
  auto click = scheduler_.CreateTimer("click", 200, [&] {
    clickTimer->Stop();
    main_->DisconnectLink();
  });
  clickTimer = click.get();
  click->Start();
  engine_->disconnectSequence().DisconnectForIpChange();
  EXPECT_FALSE(click->Running()) << "the click came during the wait";
  EXPECT_EQ(HangUps(), 1u);
  EXPECT_EQ(session().link.link, 0u);
  EXPECT_TRUE(IdleControls());
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
}

// A stop pressed while dialling: the monitor keeps ticking during the hang-up and must see no
// dial error of the link being hung up.
TEST_F(DisconnectTest, StopWhileDiallingShowsNoErrorOfItsOwnHangUp) {
  dialer_.SetHangUpMs(2500);
  main_->ConnectChosenLine();
  Advance(1500);
  ASSERT_TRUE(TimerRunning(LinkTimer::linkStatus));
  main_->DisconnectLink();
  EXPECT_EQ(HangUps(), 1u);
  EXPECT_EQ(Status(), "Disconected");
  Advance(3000);
  EXPECT_EQ(Status(), "Disconected");
  EXPECT_TRUE(IdleControls());
}

}  // namespace
}  // namespace tarvo::testing
