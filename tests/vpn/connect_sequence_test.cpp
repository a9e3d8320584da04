// The connect sequence against the simulated dialer and network, the reference service and
// virtual time.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "net/network_lock.h"
#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "support/canned_service.h"
#include "util/base64.h"
#include "util/chinese.h"
#include "util/md5.h"
#include "vpn/link_texts.h"

namespace tarvo::testing {
namespace {

// Adds nothing to EngineTest: each test drives the window through main_ and reads the simulated
// dialer, route table, firewall, view and virtual clock that the fixture provides.
class ConnectSequenceTest : public EngineTest {};

TEST_F(ConnectSequenceTest, OwnAccountLineStartsTheDialWithAFreshProfileAndTheWatchTimers) {
  ChooseLine(kOwnLine);
  main_->ConnectChosenLine();

  // The own-account line is dialled during the call itself, with no service query first, so
  // exactly one dial is already recorded.
  ASSERT_EQ(dialer_.Dials().size(), 1u);
  const SimDialer::DialRecord& dial = LastDial();
  // 2026-03-05 07:08:09.045 on the virtual clock.
  EXPECT_EQ(session().link.entryName, "030578945");
  EXPECT_EQ(dial.profileName, "030578945");
  // The unique id begins with the four-digit year followed by the entry name (13 characters); only
  // its length, 21, is pinned for the rest.
  EXPECT_EQ(session().link.uniqueId.substr(0, 13), "2026030578945");
  EXPECT_EQ(session().link.uniqueId.size(), 21u);

  // The profile is compared as a whole, so a flag set or cleared beyond these fails the test:
  // optional encryption, all four authentication methods and both compressions.
  LinkProfile expected;
  expected.server = "198.51.100.1";
  expected.protocol = TunnelProtocol::Pptp;
  expected.userName = kUser;
  expected.password = kPassword;
  expected.defaultRoute = true;  // route set 0: all traffic
  expected.encryption = LinkEncryption::Optional;
  expected.pap = expected.chap = expected.mschap = expected.mschapV2 = true;
  expected.headerCompression = expected.dataCompression = true;
  EXPECT_EQ(dial.profile, expected);

  EXPECT_EQ(session().link.serverAddress, "198.51.100.1");
  EXPECT_EQ(session().link.lineGroupCode, "1");
  EXPECT_TRUE(session().link.accountCredentialsUsed);
  // The check code is the MD5 hex of the account's key A, the deployment's digits C and the
  // account's key B, joined in that order.
  EXPECT_EQ(session().link.checkCode,
            Md5Hex(session().account.checkKeyA + app_.deployment.checkDigitsC +
                   session().account.checkKeyB));
  // A nonzero link id shows the dial was handed to the dialer; the connect time equals Now because
  // the virtual clock has not moved during the call.
  EXPECT_NE(session().link.link, 0u);
  EXPECT_EQ(session().link.connectTime, scheduler_.Now());
  // Mark 1 takes the account's own credentials, so the credential query endpoint has seen no
  // request.
  EXPECT_EQ(ServiceRequestsTo(endpoints::kCredentialQuery, 0), 0u);

  // Right after the call the link is only being dialled: busy controls, not yet connected, the
  // connecting texts and an empty traffic label.
  EXPECT_TRUE(BusyControls());
  EXPECT_FALSE(session().link.connected);
  EXPECT_EQ(Status(), "Connecting...");
  EXPECT_EQ(state().Caption(MainControl::statusBarMessage), "Connecting....");
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), std::string("Line:") + kOwnLine);
  EXPECT_EQ(state().Caption(MainControl::linkTrafficLabel), "");
  // The watch timers start with the dial, not when the link comes up; automatic IP change stays
  // stopped because it is not switched on here.
  for (LinkTimer id : {LinkTimer::linkStatus, LinkTimer::connectedBalloon, LinkTimer::traffic,
                       LinkTimer::linkCheck})
    EXPECT_TRUE(TimerRunning(id));
  EXPECT_FALSE(TimerRunning(LinkTimer::autoIpChange));
}

// The fourth field of a line (the mark) chooses where the user name and password come from and
// whether the credential service is asked; the trailing notes name the shape of the service's
// reply.
TEST_F(ConnectSequenceTest, CredentialsByMarkAndByTheServicesReply) {
  struct Case {
    const char* line;
    const char* mark;
    std::string user;
    std::string password;
    bool accountCredentialsUsed;
    bool asksService;
  };
  const std::string P = app_.deployment.prefixP;
  // Marks 3 to 7 join P, the mark digit, a backslash and the user name, so mark 4 dials P + "4\" +
  // kUser with the account's password; the service's issued credentials clear
  // accountCredentialsUsed.
  const Case cases[] = {
      {kOwnLine, "1", kUser, kPassword, true, false},
      {kIssuedLine, "3", P + "3\\" + kUser, kPassword, true, false},
      {kIssuedLine, "4", P + "4\\" + kUser, kPassword, true, false},
      {kIssuedLine, "5", P + "5\\" + kUser, kPassword, true, false},
      {kIssuedLine, "6", P + "6\\" + kUser, kPassword, true, false},
      {kIssuedLine, "7", P + "7\\" + kUser, kPassword, true, false},
      {kOwnLine, "2", kUser, kPassword, true, true},                                 // reply T
      {kIssuedLine, "2", kIssuedUser, kIssuedPassword, false, true},                 // U S1 W
      {kPrefixedLine, "", std::string(kLinePrefix) + kUser, kPassword, true, true},  // X S2 U
      {kIssuedLine, "8", kIssuedUser, kIssuedPassword, false, true},
  };
  // The cases run one after another in the same fixture; the DisconnectLink at the end of each
  // pass returns the window to idle so that the next connect starts fresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " mark '" + c.mark + "'");
    // A missing 4th field gives the empty mark, like an empty one.
    SetLineList(*c.mark ? LineListOf(c.mark) : "[Asia]\nJP1={198.51.100.4},95%,1\n");
    ChooseLine(c.line);
    // The counts are taken before the connect so that each case checks only its own dial and its
    // own query.
    std::size_t queries = ServiceRequestsTo(endpoints::kCredentialQuery, 0);
    std::size_t dials = dialer_.Dials().size();
    main_->ConnectChosenLine();
    ASSERT_EQ(dialer_.Dials().size(), dials + 1);
    EXPECT_EQ(LastDial().profile.userName, c.user);
    EXPECT_EQ(LastDial().profile.password, c.password);
    EXPECT_EQ(session().link.accountCredentialsUsed, c.accountCredentialsUsed);
    // Exactly one more query when the service is asked, none otherwise.
    std::size_t expected = queries + (c.asksService ? 1 : 0);
    EXPECT_EQ(ServiceRequestsTo(endpoints::kCredentialQuery, expected), expected);
    main_->DisconnectLink();
  }
}

TEST_F(ConnectSequenceTest, ReplyWithoutAUserNameTellsTheUserAndEndsIdle) {
  // The service does not know the line's address: it answers "error".
  SetLineList("[Asia]\nXX={198.51.100.99},95%,1,2\n");
  // No dial, one message, idle controls: a reply without a user name stops the connect before any
  // profile is dialled.
  main_->ConnectChosenLine();
  EXPECT_TRUE(dialer_.Dials().empty());
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text,
            "Unable to query the server line information, please try connecting again or try "
            "again later.");
  EXPECT_TRUE(IdleControls());
  EXPECT_EQ(Status(), "Disconected");
}

TEST_F(ConnectSequenceTest, CannedRepliesOfTheCredentialQuery) {
  // The canned service takes the place of the reference one, so each test sets the reply of an
  // endpoint itself; the session's service host is pointed at it.
  CannedService canned;
  session().service.host = canned.HostAndPort();
  SetLineList(LineListOf("2"));
  const std::string S2 = app_.deployment.separatorS2;
  const std::string U = Base64Encode(Base64Encode("vip\\player1"));

  // S2 then U with nothing before S2.
  canned.Reply(endpoints::kCredentialQuery, S2 + U);
  // The empty piece before S2 is dropped, so U becomes the first piece and no user name is found:
  // no dial and the query-failure message.
  main_->ConnectChosenLine();
  EXPECT_TRUE(dialer_.Dials().empty());
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text.rfind("Unable to query the server line information", 0), 0u);

  // X S2 U with any X.
  canned.Reply(endpoints::kCredentialQuery, "x" + S2 + U);
  // Any text before S2 makes U the second piece, and its value, decoded twice, becomes the dial's
  // user name.
  main_->ConnectChosenLine();
  ASSERT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_EQ(LastDial().profile.userName, "vip\\player1");

  // The fields of the query, in order.
  std::vector<RecordedRequest> requests = canned.Requests(endpoints::kCredentialQuery);
  ASSERT_FALSE(requests.empty());
  // The form must hold exactly these four fields in this order, sent by POST; the check code is
  // the one stored on the link.
  std::vector<std::pair<std::string, std::string>> fields = {
      {"serverip", "198.51.100.1"},
      {"username", kUser},
      {"Upassword", kPassword},
      {"checkcode", session().link.checkCode}};
  EXPECT_EQ(requests.back().form, fields);
  EXPECT_EQ(requests.back().method, "POST");

  // No answer at all.
  canned.Fail(endpoints::kCredentialQuery);
  // Cleared so that the check below sees only this connect's output.
  view_.messages.clear();
  main_->ConnectChosenLine();
  // The count stays at the earlier dial: a query with no answer makes no dial, and only the status
  // line tells the user, with no message box.
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(Status(), "network quality is poor, please try connecting again or try again later");
  EXPECT_TRUE(IdleControls());
}

// An empty line list ends the connect before the dialer or the route table is touched; the focus
// goes back to the line list and Running() reports nothing.
TEST_F(ConnectSequenceTest, EmptyLineListTextTouchesNothing) {
  state().SetItems(MainControl::lineList, {});
  std::size_t creates = net_.CreateCalls(), deletes = net_.DeleteCalls();
  main_->ConnectChosenLine();
  EXPECT_TRUE(dialer_.Calls().empty());
  EXPECT_EQ(net_.CreateCalls(), creates);
  EXPECT_EQ(net_.DeleteCalls(), deletes);
  EXPECT_TRUE(IdleControls());
  // The focus list holds exactly one entry, the line list.
  EXPECT_EQ(view_.focus, std::vector<int>{static_cast<int>(MainControl::lineList)});
  EXPECT_TRUE(Running().empty());
}

TEST_F(ConnectSequenceTest, LineMissingFromTheListLeavesTheWindowBusyAfterHangingUp) {
  ChooseLine(kOwnLine);
  ConnectAndWaitUp();
  ASSERT_TRUE(session().link.connected);
  // Kept only to name the old link in the failure text.
  LinkId previous = session().link.link;

  // The line list names a line the catalogue no longer has.
  state().SetItems(MainControl::lineList, {"Gone"});
  state().SetItemIndex(MainControl::lineList, 0);
  // The link that was up is hung up and its id cleared, yet the controls stay busy until
  // DisconnectLink returns them to idle.
  main_->ConnectChosenLine();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text, "Error occurred, please close the program to run");
  EXPECT_TRUE(BusyControls());
  EXPECT_EQ(session().link.link, 0u);
  EXPECT_TRUE(dialer_.ActiveLinks().empty()) << "the link of " << previous << " is still up";
  // Still the first dial: nothing is dialled for the missing line.
  EXPECT_EQ(dialer_.Dials().size(), 1u);

  main_->DisconnectLink();
  EXPECT_TRUE(IdleControls());
}

TEST_F(ConnectSequenceTest, ProfileThatCannotBeSavedShowsTheSevenLinesAndEndsIdle) {
  // Both failures to save the profile give the same entry-failure text, no dial, idle controls and
  // no profile left behind.
  for (DialError failure : {DialError::CannotWriteProfile, DialError::InvalidProfile}) {
    view_.messages.clear();
    // FailNext fails only the next SaveProfile, so each pass of the loop sets it again.
    dialer_.FailNext(SimDialerOperation::SaveProfile, failure);
    main_->ConnectChosenLine();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text, EntryFailureMessage(kLangEnglish));
    EXPECT_TRUE(dialer_.Dials().empty());
    EXPECT_TRUE(IdleControls());
    EXPECT_EQ(Status(), "Disconected");
    EXPECT_TRUE(dialer_.ProfileNames().empty());
  }
}

// The numbers users see stay those they have always known: 633 for the dial-up programs, 623
// for a profile gone before the dial, 756 for one being dialled already.
TEST_F(ConnectSequenceTest, DialThatDoesNotStartShowsItsErrorAndDeletesTheProfile) {
  struct Case {
    DialError failure;
    const char* number;
  };
  // Each failure that stops the dial from starting shows only a status of "Error cole:", the
  // number, "-" and the dialer's description, with no message box and the profile deleted.
  for (const Case& c :
       {Case{DialError::ProgramsUnavailable, "633"}, Case{DialError::NoSuchProfile, "623"},
        Case{DialError::AlreadyDialling, "756"}}) {
    dialer_.FailNext(SimDialerOperation::Dial, c.failure);
    main_->ConnectChosenLine();
    EXPECT_EQ(Status(),
              std::string("Error cole:") + c.number + "-" + dialer_.DescribeFailure(c.failure));
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(IdleControls());
    EXPECT_TRUE(dialer_.ProfileNames().empty());
    EXPECT_TRUE(Running().empty());
  }
  // After the loop the status is that of the last case, 756.
  EXPECT_EQ(Status(), "Error cole:756-This entry is being dialled already.");
}

// The interval typed in seconds arms the timer only from 30 up; blank, non-numeric or
// trailing-letter text leaves it stopped, while surrounding spaces are accepted. The armed
// interval is ten seconds longer than typed: 30 gives 40000 ms and 300 gives 310000 ms.
TEST_F(ConnectSequenceTest, AutomaticIpChangeIsArmedFromThirtySeconds) {
  struct Case {
    bool on;
    const char* seconds;  // as typed in the settings window
    int intervalMs;       // 0: not armed
  };
  for (Case c : {Case{true, "29", 0}, Case{true, "30", 40000}, Case{true, " 300 ", 310000},
                 Case{true, "", 0}, Case{true, "abc", 0}, Case{true, "30s", 0},
                 Case{false, "30", 0}}) {
    SCOPED_TRACE(std::string(c.on ? "on" : "off") + "/" + c.seconds);
    session().preferences.autoIpChangeOn = c.on;
    session().preferences.autoIpChangeSeconds = IntervalSeconds(c.seconds);
    main_->ConnectChosenLine();
    Timer& timer = engine_->timer(LinkTimer::autoIpChange);
    EXPECT_EQ(timer.Running(), c.intervalMs != 0);
    if (c.intervalMs) {
      EXPECT_EQ(timer.Interval(), c.intervalMs);
    }
    // A disconnect always stops the change timer, so the next case starts with it stopped.
    main_->DisconnectLink();
    EXPECT_FALSE(timer.Running());
  }
}

TEST_F(ConnectSequenceTest, TwinForTheIpChangeLeavesTheAutomaticChangeAsItWas) {
  session().preferences.autoIpChangeOn = true;
  session().preferences.autoIpChangeSeconds = 30;
  Timer& timer = engine_->timer(LinkTimer::autoIpChange);
  // ReconnectForIpChange dials once but does not arm the change timer itself.
  engine_->connectSequence().ReconnectForIpChange();
  EXPECT_FALSE(timer.Running());
  EXPECT_EQ(dialer_.Dials().size(), 1u);

  // 123000 ms is not the interval 30 seconds would arm (40000 ms), so an unchanged value shows the
  // timer was left alone.
  timer.SetInterval(123000);
  timer.Start();
  engine_->connectSequence().ReconnectForIpChange();
  EXPECT_TRUE(timer.Running());
  EXPECT_EQ(timer.Interval(), 123000);
}

// Mode one always dials PPTP and mode two L2TP, whatever the interface language, the unset one
// included.
TEST_F(ConnectSequenceTest, ProtocolFollowsTheModeInEveryInterfaceLanguage) {
  struct Case {
    int lang;
    bool modeTwo;
  };
  const Case cases[] = {
      {kLangEnglish, false}, {kLangSimplified, false}, {kLangTraditional, false},
      {kLangEnglish, true},  {kLangSimplified, true},  {kLangUnset, true},
  };
  for (const Case& c : cases) {
    session().language = c.lang;
    if (c.modeTwo)
      main_->ChooseL2tp();
    else
      main_->ChoosePptp();
    main_->ConnectChosenLine();
    ASSERT_FALSE(dialer_.Dials().empty());
    EXPECT_EQ(LastDial().profile.protocol, c.modeTwo ? TunnelProtocol::L2tp : TunnelProtocol::Pptp);
    main_->DisconnectLink();
  }
  // The caption is the one left by the last case, mode two with the language unset, and it is the
  // Chinese text.
  EXPECT_EQ(state().Caption(MainControl::linkProtocolLabel), "连接方式:模式二");
}

// In Traditional, the status and the line label are converted with ToTraditional, and the line
// name, appended after the conversion, stays exactly as in the list.
TEST_F(ConnectSequenceTest, ChineseConnectingTextsKeepTheLineNameAsItIs) {
  session().language = kLangTraditional;
  SetLineList("[亚洲]\n香港线路={198.51.100.1},95%,1,1\n");
  main_->ConnectChosenLine();
  EXPECT_EQ(Status(), ToTraditional("正在建立连接"));
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), ToTraditional("连接线路：") + "香港线路");
}

TEST_F(ConnectSequenceTest, RouteModeDecidesTheDefaultGatewayAndTheBypassRoute) {
  // Route set 0: all traffic, the bypass route once per run.
  main_->ConnectChosenLine();
  EXPECT_TRUE(LastDial().profile.defaultRoute);
  EXPECT_TRUE(session().changes.bypassRouteAdded);
  EXPECT_TRUE(HasRouteTo(session().service.bypassAddress));
  // A second connect in the same run creates no route, since bypassRouteAdded already records the
  // bypass route.
  std::size_t creates = net_.CreateCalls();
  main_->ConnectChosenLine();
  EXPECT_EQ(net_.CreateCalls(), creates);

  // A game's set on the game tab: only that game's routes go through the link.
  ChooseRouteSet(1);
  // A set other than 0 dials without the default gateway.
  main_->ConnectChosenLine();
  EXPECT_FALSE(LastDial().profile.defaultRoute);

  // The "综合应用" tab carries all traffic whatever the set.
  state().SetItemIndex(MainControl::gameTabs, kTotalAppTab);
  main_->ConnectChosenLine();
  EXPECT_TRUE(LastDial().profile.defaultRoute);

  // No set chosen on the game tab: neither mode's route step, and no default gateway.
  state().SetItemIndex(MainControl::gameTabs, kGameSpeedTab);
  // Index -1 leaves no set chosen.
  state().SetItemIndex(MainControl::routeSetList, -1);
  main_->ConnectChosenLine();
  EXPECT_FALSE(LastDial().profile.defaultRoute);
}

// A bypass address that cannot become a route refuses the connect before any route step runs
// (the lock's too): the message names the value, the table is untouched, nothing is dialled.
TEST_F(ConnectSequenceTest, AnUnusableBypassAddressRefusesTheConnectAndChangesNoRoute) {
  session().language = 2;
  session().preferences.networkLock = NetworkLock::On;
  ChooseLine(kOwnLine);
  // None of these can be a route: the unspecified address, a host name, text that is no address,
  // and a multicast address.
  for (const char* bad : {"0.0.0.0", "bootstrap.example.com", "garbage", "224.1.1.1"}) {
    SCOPED_TRACE(bad);
    session().service.bypassAddress = bad;
    view_.messages.clear();
    // The counts are taken per value; none may change, the default route stays, nothing is dialled
    // and the lock records no removal.
    std::size_t creates = net_.CreateCalls(), deletes = net_.DeleteCalls();
    std::size_t dials = dialer_.Dials().size();
    main_->ConnectChosenLine();
    EXPECT_EQ(net_.CreateCalls(), creates);
    EXPECT_EQ(net_.DeleteCalls(), deletes);
    EXPECT_TRUE(HasDefaultRoute());
    EXPECT_EQ(dialer_.Dials().size(), dials);
    EXPECT_FALSE(session().changes.defaultRouteRemoved);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text, std::string("The service's bypass address \"") + bad +
                                          "\" is not a usable IPv4 address; nothing was changed");
  }
}

// With the lock on, the default routes are deleted before the dial and a route to the server is
// added, so the tunnel can still reach it.
TEST_F(ConnectSequenceTest, LocalNetworkLockBeforeTheDial) {
  session().preferences.networkLock = NetworkLock::On;
  ChooseLine(kOwnLine);
  main_->ConnectChosenLine();
  EXPECT_FALSE(HasDefaultRoute());
  EXPECT_TRUE(HasRouteTo("198.51.100.1"));  // the server stays reachable
  EXPECT_TRUE(session().changes.defaultRouteRemoved);
  EXPECT_TRUE(session().changes.serverRouteAdded);

  // Already removed: the default routes are not looked at again.
  std::size_t deletes = net_.DeleteCalls();
  main_->DisconnectLink();
  // The disconnect deletes only the server route; the default routes stay removed because the lock
  // is still on.
  EXPECT_EQ(net_.DeleteCalls(), deletes + 1);  // the server route
  EXPECT_FALSE(HasRouteTo("198.51.100.1"));
  ChooseLine(kOwnLine2);
  main_->ConnectChosenLine();
  // No further delete, since defaultRouteRemoved is still set, but a route to the new line's
  // server is added.
  EXPECT_EQ(net_.DeleteCalls(), deletes + 1);
  EXPECT_TRUE(HasRouteTo("198.51.100.2"));

  // Lock switched off: the default route comes back at the next connect.
  main_->DisconnectLink();
  session().preferences.networkLock = NetworkLock::Off;
  main_->ConnectChosenLine();
  EXPECT_FALSE(session().changes.defaultRouteRemoved);
  // All traffic goes through the tunnel: the route stays out of pppd's way until the link ends.
  EXPECT_EQ(HasDefaultRoute(), main_->CurrentRouteMode() != RouteMode::AllTraffic);
  main_->DisconnectLink();
  // After the disconnect the default route is back in either route mode.
  EXPECT_TRUE(HasDefaultRoute());
}

// The lock's firewall table at each moment of a link: while dialling, once the link is up, and
// after the disconnect.
TEST_F(ConnectSequenceTest, TheLockFirewallHoldsUntilTheLinkIsUpAndAfterItEnds) {
  const std::vector<std::string> held = {"198.51.100.1", "203.0.113.60"};  // server, BypassIp
  const FirewallRules lock{held, {}, true, true};
  const FirewallRules lockAndTunnel{held, {"ppp0"}, true, true};
  const FirewallRules ipv6ThroughTunnel{{}, {"ppp0"}, false, true};
  // std::nullopt means no firewall table at all at that moment.
  struct Case {
    const char* name;
    NetworkLock lock;
    int routeSet;  // 0: all traffic
    std::optional<FirewallRules> dialling, up, after;
  };
  // With the lock the table keeps the server and bypass addresses while dialling and after, and
  // adds ppp0 once up, in both route modes; without the lock only all-traffic mode installs a
  // table, and only while the link is up.
  const Case cases[] = {
      {"lock, game routes", NetworkLock::On, 1, lock, lockAndTunnel, lock},
      {"lock, all traffic", NetworkLock::On, 0, lock, lockAndTunnel, lock},
      {"no lock, all traffic", NetworkLock::Off, 0, std::nullopt, ipv6ThroughTunnel, std::nullopt},
      {"no lock, game routes", NetworkLock::Off, 1, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session().preferences.networkLock = c.lock;
    ChooseRouteSet(c.routeSet);
    ChooseLine(kOwnLine);
    main_->ConnectChosenLine();
    EXPECT_EQ(firewall_.table, c.dialling);
    Advance(3000);  // the simulated dial
    ASSERT_TRUE(session().link.connected);
    EXPECT_EQ(firewall_.table, c.up);
    main_->DisconnectLink();
    EXPECT_EQ(firewall_.table, c.after);
  }
}

// With the firewall failing, the link still comes up and the status bar names the failure with the
// simulator's reason.
TEST_F(ConnectSequenceTest, AFirewallThatCannotHoldIsNamedAndTheLinkStillComesUp) {
  session().preferences.networkLock = NetworkLock::On;
  firewall_.fail = true;
  ChooseLine(kOwnLine);
  ConnectAndWaitUp();
  EXPECT_TRUE(session().link.connected);
  EXPECT_EQ(state().Caption(MainControl::statusBarMessage),
            "Network lock: the firewall is not in place (simulated failure)");
}

TEST_F(ConnectSequenceTest, ModeTwoPreparesL2tpOnFirstUseOnly) {
  main_->ChooseL2tp();
  // The value is missing: written, the user told, the service started and given its time.
  uint64_t before = scheduler_.TickMs();
  // The value is absent on this first mode-two connect, so the sequence writes it, starts the L2TP
  // service, shows the two-line notice and waits kServiceSettleMs of virtual time before dialling.
  main_->ConnectChosenLine();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text,
            "1、Setting L2TP parameters, please wait for 10 seconds\r\n\r\n2、If there is a "
            "special problem, please restart your computer");
  EXPECT_EQ(scheduler_.TickMs() - before, uint64_t{L2tpPreparation::kServiceSettleMs});
  // The calls are checked in order: open, read, the two writes of 1, then the service start.
  EXPECT_EQ(l2tp_.Calls(), (std::vector<std::string>{
                               "OpenRasManParameters", "ReadProhibitIpSec", "WriteProhibitIpSec(1)",
                               "WriteProhibitIPSecCreatingKey(1)", "EnsureL2tpDaemonRunning"}));
  EXPECT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_EQ(Status(), "Setting L2TP parameters, please wait for 10 seconds...");
  // The status label is red during the preparation.
  EXPECT_EQ(state().Get(MainControl::linkStatusLabel).fontColor, FontColor::Red);

  // Now 1: no message, no preparation, the dial at once.
  main_->DisconnectLink();
  view_.messages.clear();
  before = scheduler_.TickMs();
  main_->ConnectChosenLine();
  EXPECT_TRUE(view_.messages.empty());
  // The clock has not moved: once the value reads 1 there is no settle wait.
  EXPECT_EQ(scheduler_.TickMs(), before);
  EXPECT_EQ(dialer_.Dials().size(), 2u);
}

TEST_F(ConnectSequenceTest, ModeTwoValueZeroIsTreatedAsMissingAndModeOneNeverLooks) {
  // Mode one never calls the L2TP system.
  main_->ConnectChosenLine();
  EXPECT_TRUE(l2tp_.Calls().empty());

  // The value is written as 0 directly on the simulated system between connects; mode two then
  // treats it as missing, prepares again and rewrites 1.
  ASSERT_TRUE(l2tp_.OpenRasManParameters());
  l2tp_.WriteProhibitIpSec(0);
  l2tp_.CloseRasManParameters();
  main_->ChooseL2tp();
  main_->ConnectChosenLine();
  EXPECT_EQ(view_.messages.size(), 1u);
  ASSERT_TRUE(l2tp_.OpenRasManParameters());
  EXPECT_EQ(l2tp_.ReadProhibitIpSec(), 1);
}

TEST_F(ConnectSequenceTest, ModeTwoOnAMachineWithoutL2tpDoesNotDial) {
  MemorySettingsStore empty;
  SimL2tpSystem missing(empty, false);
  // The engine is rebuilt so that it takes the new system, which was built with false over an
  // empty settings store; the local object lives until the end of the test.
  app_.platform.l2tp = &missing;
  RebuildEngine();
  main_->ChooseL2tp();
  main_->ConnectChosenLine();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text,
            "System error, does not support L2TP, will be linked with PPTP");
  EXPECT_TRUE(dialer_.Dials().empty());
  EXPECT_TRUE(IdleControls());
}

TEST_F(ConnectSequenceTest, ModeTwoValueOfAnotherTypeIsShownAndNothingIsDialled) {
  // A string "1" is written under the value's name in the normalised key, a type the sequence does
  // not accept: an error message box and no dial.
  std::string key = NormalizeKeyPath(kRasManParametersKey);
  settings_.CreateKey(SettingsRoot::LocalMachine, key);
  settings_.Write(SettingsRoot::LocalMachine, key, kProhibitIpSecValue, SettingValue::String("1"));
  main_->ChooseL2tp();
  main_->ConnectChosenLine();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Error);
  EXPECT_TRUE(dialer_.Dials().empty());
}

// A line named by a host name: the name is looked up away from this thread while the timers keep
// running (the window keeps painting); the routes and the dial take the address, the service
// keeps hearing the name.
TEST_F(ConnectSequenceTest, HostNameServerIsLookedUpWhileTheWindowKeepsRunning) {
  SetLineList("[Asia]\nHK9={vpn9.example.test},95%,1,1\n");
  // The look-up answers after 3000 ms of virtual time.
  dialer_.ScriptServerLookup("vpn9.example.test", "198.51.100.9", 3000);
  int paints = 0;
  // A 100 ms timer counts ticks; at least 29 during the 3 s wait shows the scheduler kept running
  // timers while the connect waited.
  auto paint = scheduler_.CreateTimer("paint", 100, [&] { ++paints; });
  paint->Start();
  uint64_t before = scheduler_.TickMs();
  main_->ConnectChosenLine();
  EXPECT_EQ(dialer_.ServerLookups(), std::vector<std::string>{"vpn9.example.test"});
  // The wait ends at 3000 ms or within one poll interval after it, since the answer is checked
  // every kServerLookupPollMs.
  EXPECT_GE(scheduler_.TickMs() - before, 3000u);
  EXPECT_LT(scheduler_.TickMs() - before, 3000u + ConnectSequence::kServerLookupPollMs + 1);
  EXPECT_GE(paints, 29) << "timers ran during the look-up";
  ASSERT_EQ(dialer_.Dials().size(), 1u);
  // The dial takes the resolved address while the link record keeps the host name.
  EXPECT_EQ(LastDialServer(), "198.51.100.9");
  EXPECT_EQ(session().link.serverAddress, "vpn9.example.test");
  EXPECT_TRUE(BusyControls());
}

TEST_F(ConnectSequenceTest, HostNameThatDoesNotResolveInTimeEndsIdleWithError868) {
  struct Case {
    const char* what;
    void (*script)(SimDialer&);
    uint64_t waitedMs;
  };
  // A negative answer ends the wait when it comes, at 400 ms; a hang or an answer after 12 s ends
  // it at kServerLookupTimeoutMs; each within one poll interval.
  const Case cases[] = {
      {"the name does not resolve",
       [](SimDialer& d) { d.ScriptServerLookup("vpn9.example.test", std::nullopt, 400); }, 400},
      {"the resolver hangs", [](SimDialer& d) { d.ScriptServerLookupHangs("vpn9.example.test"); },
       ConnectSequence::kServerLookupTimeoutMs},
      {"the resolver answers after the time-out",
       [](SimDialer& d) { d.ScriptServerLookup("vpn9.example.test", "198.51.100.9", 12000); },
       ConnectSequence::kServerLookupTimeoutMs},
  };
  SetLineList("[Asia]\nHK9={vpn9.example.test},95%,1,1\n");
  for (const Case& c : cases) {
    c.script(dialer_);
    uint64_t before = scheduler_.TickMs();
    main_->ConnectChosenLine();
    uint64_t waited = scheduler_.TickMs() - before;
    EXPECT_GE(waited, c.waitedMs) << c.what;
    EXPECT_LT(waited, c.waitedMs + ConnectSequence::kServerLookupPollMs + 1) << c.what;
    EXPECT_TRUE(dialer_.Dials().empty()) << c.what;
    EXPECT_EQ(Status(), "Error cole:868-The server's host name could not be resolved.") << c.what;
    EXPECT_TRUE(IdleControls()) << c.what;
    Advance(5000);  // a late answer changes nothing
    EXPECT_TRUE(dialer_.Dials().empty()) << c.what;
  }
}

TEST_F(ConnectSequenceTest, StopPressedDuringTheLookUpEndsTheConnect) {
  SetLineList("[Asia]\nHK9={vpn9.example.test},95%,1,1\n");
  dialer_.ScriptServerLookup("vpn9.example.test", "198.51.100.9", 3000);
  Timer* stopTimer = nullptr;
  auto stop = scheduler_.CreateTimer("stop", 1000, [&] {
    // The timer stops itself first so the stop runs once; stopTimer is set after creation because
    // the lambda captures it by reference.
    stopTimer->Stop();
    main_->DisconnectLink();
  });
  stopTimer = stop.get();
  stop->Start();
  uint64_t before = scheduler_.TickMs();
  main_->ConnectChosenLine();
  // The wait ends with the stop at 1000 ms, and the answer due at 3000 ms then dials nothing.
  EXPECT_LT(scheduler_.TickMs() - before, 1000u + ConnectSequence::kServerLookupPollMs + 1)
      << "the wait ends with the stop";
  Advance(5000);
  EXPECT_TRUE(dialer_.Dials().empty());
  EXPECT_EQ(Status(), "Disconected");
  EXPECT_TRUE(IdleControls());
}

// The credentials written for the entry gone before the dial: not the server's refusal of the
// password (691), but a message of its own that names where they were kept.
TEST_F(ConnectSequenceTest, MissingStoredCredentialsAreNotAWrongPassword) {
  dialer_.FailNext(SimDialerOperation::Dial, DialError::CredentialsMissing);
  main_->ConnectChosenLine();
  // Read after the connect because each connect builds its own entry name, which is why it is read
  // again for the second connect.
  std::string place = dialer_.CredentialsLocation(session().link.entryName);
  EXPECT_EQ(Status(), "The saved user name and password of this connection are missing (" + place +
                          "); please connect again.");
  EXPECT_TRUE(IdleControls());
  session().language = kLangSimplified;
  dialer_.FailNext(SimDialerOperation::Dial, DialError::CredentialsMissing);
  main_->ConnectChosenLine();
  place = dialer_.CredentialsLocation(session().link.entryName);
  EXPECT_EQ(Status(), "本次连接保存的用户名和密码丢失（" + place + "），请重新连接。");
}

}  // namespace
}  // namespace tarvo::testing
