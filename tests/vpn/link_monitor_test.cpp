// The monitors of a dial and its link: linkStatus, linkCheck, connectedBalloon and traffic.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "net/address_text.h"
#include "protocol/texts.h"
#include "util/chinese.h"

namespace tarvo::testing {
namespace {

// Fixture over EngineTest whose QuietDial helper scripts a dial with a fixed client address and no
// traffic of its own.
class LinkMonitorTest : public EngineTest {
 protected:
  // A dial whose traffic the test sets itself.
  static SimDialScript QuietDial() {
    // The scripted link reports itself up three seconds after the dial starts.
    SimDialScript script = SimDialScript::ConnectsAfter(3000);
    // With both rates at zero, the dialer's counters stay at whatever the test sets through
    // SetTraffic, so the expected kilobytes are exact.
    script.sentBytesPerSecond = script.receivedBytesPerSecond = 0;
    script.clientIp = "10.8.0.9";
    return script;
  }
};

// Counts dialer state readings around each CheckDialStatus call, one second apart; the streamed
// tick number shows which phase read the state more or less than once.
TEST_F(LinkMonitorTest, EachCheckOfADialReadsItsStateOnce) {
  // Behind the helper every reading is a question on the bus.
  ChooseLine(kOwnLine);
  main_->ConnectChosenLine();
  for (int tick = 0; tick < 3; ++tick) {  // dialling, dialling, up
    std::size_t before = dialer_.StateReadings();
    engine_->monitor().CheckDialStatus();
    EXPECT_EQ(dialer_.StateReadings() - before, 1u) << tick;
    scheduler_.Advance(1000);
  }
}

// While the window is hidden, the traffic timer keeps running but stops ticking; the redial check
// is a plain link timer and keeps going.
TEST_F(LinkMonitorTest, TheCountersRestWithTheHiddenWindowAndTheWatchesDoNot) {
  ConnectAndWaitUp();
  RestingTimer& traffic = engine_->trafficTimer();
  ASSERT_TRUE(traffic.Ticking());
  main_->OnHide();
  EXPECT_TRUE(traffic.Running());
  EXPECT_FALSE(traffic.Ticking());
  EXPECT_TRUE(TimerRunning(LinkTimer::redialCheck));
  // Blanking the caption first means any redraw during the eight hidden seconds, which span two
  // four-second traffic ticks, would show up as text.
  state().SetCaption(MainControl::linkTrafficLabel, "");
  Advance(8000);
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel), "") << "drawn while hidden";
  main_->OnShow();
  EXPECT_TRUE(traffic.Ticking());
  // A non-empty caption right after OnShow, with no time advanced, shows the counters are drawn on
  // showing rather than at the next tick.
  EXPECT_NE(state().Caption(MainControl::linkTrafficLabel), "") << "not drawn at once";
}

TEST_F(LinkMonitorTest, LinkSeenUpWithinSecondsSwitchesToTheConnectedState) {
  scheduler_.RecordTicks(true);
  ChooseLine(kOwnLine);
  main_->ConnectChosenLine();
  std::string entry = session().link.entryName;
  session().account.expiryHintCount = 2;
  // At two seconds the link is not up yet and the status label is red; one more second brings it
  // up.
  Advance(2000);
  EXPECT_FALSE(session().link.connected);
  EXPECT_EQ(state().Get(MainControl::linkStatusLabel).fontColor, FontColor::Red);
  Advance(1000);

  EXPECT_TRUE(session().link.connected);
  EXPECT_EQ(Status(), "Connected");
  EXPECT_EQ(state().Caption(MainControl::statusBarMessage), "Connected");
  EXPECT_TRUE(dialer_.ProfileNames().empty()) << "the entry of " << entry << " is kept";
  // The hint count was set to 2 before the dial so this shows the connected steps reset it.
  EXPECT_EQ(session().account.expiryHintCount, 0);
  EXPECT_FALSE(state().Enabled(MainControl::batchTestButton));
  EXPECT_FALSE(state().Enabled(MainControl::lineTable));
  EXPECT_TRUE(state().Enabled(MainControl::disconnectButton));
  EXPECT_FALSE(state().Enabled(MainControl::connectButton));
  // Once up, the three dial watchers stop while the traffic and redial timers keep running.
  EXPECT_FALSE(TimerRunning(LinkTimer::linkStatus));
  EXPECT_FALSE(TimerRunning(LinkTimer::linkCheck));
  EXPECT_FALSE(TimerRunning(LinkTimer::connectedBalloon));
  EXPECT_TRUE(TimerRunning(LinkTimer::traffic));
  EXPECT_TRUE(TimerRunning(LinkTimer::redialCheck));
  // Own credentials: no status report, the expiry check left as it was.
  EXPECT_FALSE(TimerRunning(LinkTimer::statusReport));
  EXPECT_FALSE(main_->timer(MainTimer::expiryCheck).Running());

  Advance(60000);
  // rfind with position 0 tests whether a tick name starts with "linkCheck@"; a minute with no
  // such tick proves the watcher is stopped rather than merely not due.
  for (const std::string& tick : scheduler_.Ticks())
    EXPECT_EQ(tick.rfind("linkCheck@", 0), std::string::npos) << tick;
}

// The line list and kIssuedLine give a line whose credentials come from the service, so
// accountCredentialsUsed stays false and both the report and the expiry check start.
TEST_F(LinkMonitorTest, IssuedCredentialsStartTheReportAndTheExpiryCheck) {
  SetLineList(LineListOf("2"));
  ChooseLine(kIssuedLine);
  ConnectAndWaitUp();
  ASSERT_TRUE(session().link.connected);
  EXPECT_FALSE(session().link.accountCredentialsUsed);
  EXPECT_TRUE(TimerRunning(LinkTimer::statusReport));
  EXPECT_TRUE(main_->timer(MainTimer::expiryCheck).Running());

  // A line with the account's own password stops the report and leaves the expiry check.
  ChooseLine(kOwnLine);
  // Redialling on an own-password line stops the status report but leaves the expiry check started
  // by the issued link running.
  ConnectAndWaitUp();
  EXPECT_TRUE(session().link.accountCredentialsUsed);
  EXPECT_FALSE(TimerRunning(LinkTimer::statusReport));
  EXPECT_TRUE(main_->timer(MainTimer::expiryCheck).Running());
}

// Route set 1 sends the two game networks through the dial: each route must sit on ppp0's
// interface index, and its gateway is the client address QuietDial gave the link.
TEST_F(LinkMonitorTest, PerGameLinkRoutesTheGamesRangesThroughTheLink) {
  ChooseRouteSet(1);
  dialer_.ScriptNextDial(QuietDial());
  ConnectAndWaitUp();
  ASSERT_TRUE(session().link.connected);
  EXPECT_TRUE(session().changes.gameRoutesAdded);
  std::optional<uint32_t> ppp = net_.IndexOf("ppp0");
  ASSERT_TRUE(ppp);
  int throughLink = 0;
  // Only rows for the two game networks are counted, and each must use ppp0's index.
  for (const RouteRow& row : Routes())
    if (row.destination == TextToIp(kGameNet1) || row.destination == TextToIp(kGameNet2)) {
      EXPECT_EQ(row.index, *ppp);
      ++throughLink;
    }
  EXPECT_EQ(throughLink, 2);
  EXPECT_EQ(routes_->gameRoutes[0].gateway, "10.8.0.9");

  // Disconnecting removes both game routes and clears the flag, while the default route stays.
  main_->DisconnectLink();
  EXPECT_FALSE(session().changes.gameRoutesAdded);
  EXPECT_FALSE(HasRouteTo(kGameNet1));
  EXPECT_FALSE(HasRouteTo(kGameNet2));
  EXPECT_TRUE(HasDefaultRoute());
}

// Each scripted failure arrives two seconds into the dial and must end with its numbered text,
// idle controls, no link handle and no dial profile left behind.
TEST_F(LinkMonitorTest, DialErrorsAreShownByNumberAndEndIdle) {
  struct Case {
    DialError failure;
    const char* text;
  };
  for (Case c :
       {Case{DialError::AuthenticationRefused, "Error:691 Username or password cannot be verified"},
        Case{DialError::NoProtocols, "Error:720 Unable to connect, please replace the line"},
        Case{DialError::ServerUnreachable,
             "Error:800 May your network to limit or the line fault"}}) {
    SCOPED_TRACE(c.text);
    dialer_.ScriptNextDial(SimDialScript::FailsWith(c.failure, 2000));
    ChooseRouteSet(1);
    main_->ConnectChosenLine();
    Advance(2000);
    EXPECT_EQ(Status(), c.text);
    EXPECT_FALSE(session().link.connected);
    // The route-set list is expected to stay disabled after the failure, unlike the connect button
    // and the line table.
    EXPECT_FALSE(state().Enabled(MainControl::routeSetList));
    EXPECT_TRUE(state().Enabled(MainControl::connectButton));
    EXPECT_FALSE(state().Enabled(MainControl::disconnectButton));
    EXPECT_TRUE(state().Enabled(MainControl::lineTable));
    EXPECT_TRUE(dialer_.ProfileNames().empty());
    EXPECT_EQ(session().link.link, 0u);
    for (LinkTimer id :
         {LinkTimer::linkStatus, LinkTimer::linkCheck, LinkTimer::traffic, LinkTimer::statusReport})
      EXPECT_FALSE(TimerRunning(id));
    EXPECT_TRUE(TimerRunning(LinkTimer::connectedBalloon));  // until a later link comes up
  }
  // The same failure under the Simplified language gives its Chinese text, so the text follows the
  // session language.
  session().language = kLangSimplified;
  dialer_.ScriptNextDial(SimDialScript::FailsWith(DialError::AuthenticationRefused, 2000));
  main_->ConnectChosenLine();
  Advance(2000);
  EXPECT_EQ(Status(), "错误：691 用户名和密码无法验证");
}

TEST_F(LinkMonitorTest, NoVerdictForProgressStatesUntilTheSeventeenSecondCheck) {
  SimDialScript script;
  // The script only moves through progress phases and never reaches up or failed, so no verdict
  // can come from the phase itself.
  script.steps = {{500, {LinkPhase::Reaching}}, {4000, {LinkPhase::Authenticating}}};
  dialer_.ScriptNextDial(script);
  main_->ConnectChosenLine();
  // At 16999 ms the dial still counts as in progress; the single millisecond after it is the
  // seventeen-second linkCheck that gives up.
  Advance(16999);
  EXPECT_EQ(Status(), "Connecting...");
  EXPECT_TRUE(BusyControls());
  EXPECT_TRUE(TimerRunning(LinkTimer::linkCheck));

  Advance(1);
  EXPECT_EQ(Status(), "Unable to connect, please replace the other line retry");
  EXPECT_TRUE(IdleControls());  // the route-type list enabled too
  // Giving up hangs up the dial and removes its profile, so no active link or profile remains.
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_TRUE(dialer_.ProfileNames().empty());
  EXPECT_FALSE(TimerRunning(LinkTimer::linkCheck));
  EXPECT_FALSE(TimerRunning(LinkTimer::traffic));
  EXPECT_TRUE(TimerRunning(LinkTimer::linkStatus));  // finds no dial, gives no verdict
  Advance(5000);
  EXPECT_EQ(Status(), "Unable to connect, please replace the other line retry");
}

TEST_F(LinkMonitorTest, BalloonMinimiseAndTheEndOfABatchTestWhenTheLinkIsUp) {
  // Runs once without and once with minimise-on-connect, each time starting a batch speed test
  // first, to see the link coming up end it.
  for (bool minimize : {false, true}) {
    SCOPED_TRACE(minimize);
    view_.balloons.clear();
    view_.minimizes = 0;
    session().preferences.minimizeOnConnect = minimize;
    session().lines.speedTestRunning = true;
    main_->timer(MainTimer::tableResort).Start();
    state().SetCaption(MainControl::batchTestButton, "Pause Speed");
    int ends = batchTestEnds_;

    ConnectAndWaitUp();
    std::string title = ApplicationTitle(kLangEnglish);
    // The connected balloon carries the application title, the user name and the account line, and
    // stays for kBalloonTimeoutMs; the tray icon caption gets the same title.
    EXPECT_EQ(
        view_.balloons,
        (std::vector<RecordedBalloon>{{title, "UserName:player1\n2026-12-31", MainLinkPresenter::kBalloonTimeoutMs}}));
    EXPECT_EQ(view_.minimizes, minimize ? 1 : 0);
    EXPECT_EQ(state().Caption(MainControl::trayIcon), title);
    EXPECT_FALSE(TimerRunning(LinkTimer::connectedBalloon));
    EXPECT_FALSE(session().lines.speedTestRunning);
    EXPECT_EQ(state().Caption(MainControl::batchTestButton), "Bat Speed");
    EXPECT_FALSE(TimerRunning(MainTimer::tableResort));
    // batchTestEnds_ rising by one shows the batch test was ended exactly once per connect.
    EXPECT_EQ(batchTestEnds_, ends + 1);
    // Disconnecting returns to idle so the second pass dials afresh.
    main_->DisconnectLink();
  }
}

TEST_F(LinkMonitorTest, BalloonTextInTraditionalChineseConvertsAllButTheUserName) {
  // Only the user name keeps its Simplified characters; the label and the login reply go through
  // ToTraditional.
  session().language = kLangTraditional;
  session().account.userName = "张三";
  session().account.loginReply = "剩余天数:30";
  ConnectAndWaitUp();
  ASSERT_EQ(view_.balloons.size(), 1u);
  EXPECT_EQ(view_.balloons[0].text,
            ToTraditional("用户名:") + "张三\n" + ToTraditional("剩余天数:30"));
}

TEST_F(LinkMonitorTest, CountersAndOnlineTimeEveryFourSeconds) {
  dialer_.ScriptNextDial(QuietDial());
  ConnectAndWaitUp();
  // 1499 bytes give 1 KB and 2500 give 2 KB, because a half goes to the even kilobyte; the tick at
  // 8 s shows 00:00:08, so online time counts from the dial start.
  dialer_.SetTraffic(session().link.link, 1499, 2500);
  Advance(5000);  // the tick at 8 s
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel), "Data:1KB/2KB  Time:00:00:08");
  EXPECT_EQ(state().Caption(MainControl::statusBarTraffic), "Data:1KB/2KB  Time:00:00:08");
  EXPECT_EQ(state().Get(MainControl::linkTrafficLabel).fontColor, FontColor::Red);
  EXPECT_EQ(state().Get(MainControl::linkLineLabel).fontColor, FontColor::Red);

  // Beyond 2^31 bytes and a day online.
  dialer_.SetTraffic(session().link.link, 3000000000u, 4294967295u);
  // At 25 hours after the dial the clock reads 01:00:00 because only the part within a day is
  // drawn; 3000000000 and 4294967295 bytes give 3000000 and 4294967 KB.
  Advance(25 * 3600 * 1000 - 8000);
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel),
            "Data:3000000KB/4294967KB  Time:01:00:00");

  // A language switch between ticks changes the labels at the next tick, four seconds later.
  session().language = kLangSimplified;
  Advance(4000);
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel),
            "已加速:3000000KB/4294967KB  在线时间:01:00:04");
}

// The dialer counts whole bytes; the engine shows and reports their low 32 bits, which wrap at
// 4 GiB as they always have.
TEST_F(LinkMonitorTest, CountersBeyond32BitsWrap) {
  dialer_.ScriptNextDial(QuietDial());
  ConnectAndWaitUp();
  // Sent is one wrap plus 1500 and received two wraps plus 2500, so the low 32 bits are 1500 and
  // 2500; both draw as 2 KB and are stored that way in the link counters.
  const uint64_t wrap = uint64_t{1} << 32;
  dialer_.SetTraffic(session().link.link, wrap + 1500, 2 * wrap + 2500);
  Advance(5000);  // the tick at 8 s
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel), "Data:2KB/2KB  Time:00:00:08");
  EXPECT_EQ(engine_->link().counters, (LinkCounters{session().link.link, 1500u, 2500u}));

  main_->DisconnectLink();
  EXPECT_EQ(engine_->link().counters, LinkCounters{}) << "the disconnect resets them";
}

TEST_F(LinkMonitorTest, DialErrorWhileTheAutomaticChangeRunsDialsTheNextLineAtOnce) {
  // A sixty-second automatic change is running before the failure, so the failure is answered by
  // dialling the next line rather than going idle.
  session().preferences.autoIpChangeOn = true;
  session().preferences.autoIpChangeSeconds = 60;
  ChooseLine(kOwnLine);
  dialer_.ScriptNextDial(SimDialScript::FailsWith(DialError::AuthenticationRefused, 2000));
  main_->ConnectChosenLine();
  ASSERT_TRUE(TimerRunning(LinkTimer::autoIpChange));
  Advance(2000);
  // 1 s pause, 1 s before the hang-up, 2 s before the dial: the next line is being dialled.
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  // The second dial's server and the list entry show the change moved on to kOwnLine2.
  EXPECT_EQ(LastDialServer(), "198.51.100.2");
  EXPECT_EQ(state().Text(MainControl::lineList), kOwnLine2);
  Timer& timer = engine_->timer(LinkTimer::autoIpChange);
  EXPECT_TRUE(timer.Running());
  // After the redial, a 60-second setting leaves the change timer running with an interval of
  // 70000 ms.
  EXPECT_EQ(timer.Interval(), 70000);
}

TEST_F(LinkMonitorTest, SeventeenSecondCheckThatFindsTheLinkUpStillStartsTheIpChange) {
  session().preferences.autoIpChangeOn = true;
  session().preferences.autoIpChangeSeconds = 30;
  ChooseLine(kOwnLine);
  main_->ConnectChosenLine();
  // linkStatus gives no verdict (stopped here), so the 17-second check decides.
  engine_->timer(LinkTimer::linkStatus).Stop();
  Advance(16999);
  EXPECT_FALSE(session().link.connected);
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  // The tick finds the link up, runs the connected steps and then the change, with its pauses.
  Advance(1);
  // The tick at 17000 ms is followed by a one-second pause, one second before the hang-up, the
  // hang-up itself and two seconds before the second dial, so the clock stands at their sum.
  EXPECT_EQ(scheduler_.TickMs(), 17000u + 1000 + 1000 + kHangUpMs + 2000);
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  EXPECT_EQ(LastDialServer(), "198.51.100.2");
}

}  // namespace
}  // namespace tarvo::testing
