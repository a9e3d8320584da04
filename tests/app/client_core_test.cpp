// The client's parts put together over the demo's backends: what the main window's menus and
// timers reach, one game route list shared by the main window, the route steps and DNS
// control, with a dial-up that brings its link up in the simulated machine, and the connection
// engine behind the connect button.
#include "app/client_core.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "demo/demo_backends.h"
#include "platform/sim/recording_shell.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/virtual_scheduler.h"
#include "protocol/endpoints.h"
#include "support/canned_service.h"
#include "support/main_window_fixture.h"
#include "support/recording_views.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

using Texts = std::vector<std::string>;

class ClientCoreTest : public ::testing::Test {
 protected:
  ClientCoreTest() : backends_(SettingsFiles::In(dir_.path()), scheduler_) {
    app_.deployment = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
    backends_.Fill(app_.platform);
    app_.platform.scheduler = &scheduler_;
    app_.platform.shell = &shell_;
    core_ = std::make_unique<ClientCore>(app_, view_);
  }

  // Dials a line through the demo's dialer and waits until the link is up.
  LinkId DialUp() {
    SimDialer& dialer = backends_.dialer();
    LinkProfile profile = ClientLinkProfile("198.51.100.11", TunnelProtocol::Pptp, true);
    profile.userName = "demo";
    profile.password = "demo2026";
    const std::string name = "0305789045";
    EXPECT_EQ(dialer.SaveProfile(name, profile), DialError::None);
    LinkId link = 0;
    EXPECT_EQ(dialer.Dial(name, link), DialError::None);
    scheduler_.Advance(5000);
    EXPECT_EQ(dialer.State(link), LinkState{LinkPhase::Up});
    return link;
  }

  // Logged in to the demo account in English, with one line ("Telecom 01") in the one area
  // and the game "lol" (one network) chosen: the connect button's starting point.
  void ChooseTheLineAndTheGame() {
    Session& session = app_.session;
    MainWindowController& main = core_->main();
    session.language = kLangEnglish;
    session.account.userName = "demo";
    session.account.password = "demo2026";
    session.catalogue.lineList = IniDocument::Parse(testing::WithScrambledAddresses(
        "[Telecom]\nTelecom 01={198.51.100.11},12%,1,1\n", app_.deployment.scramble));
    session.catalogue.routeList =
        IniDocument::Parse("[全部游戏]\n[lol]\n1=203.0.113.0|255.255.255.0\n");
    main.selection().RebuildAreas();
    main.SelectArea(0);
    main.games().SetRouteSets({"全部游戏", "lol"});
    main.state().SetItemIndex(MainControl::routeSetList, 1);
  }

  // The routes of the simulated machine that go out through interface `name`.
  Texts RoutesThrough(const std::string& name) {
    std::optional<uint32_t> index = backends_.net().IndexOf(name);
    Texts routes;
    if (!index) return routes;
    for (const RouteFact& route : backends_.net().Facts().routes)
      if (route.oif == *index)
        routes.push_back(DottedText(route.destination) + "/" + std::to_string(route.prefix_length));
    return routes;
  }

  testing::TempDir dir_;
  VirtualScheduler scheduler_;
  DemoBackends backends_;
  RecordingShell shell_;
  AppContext app_;
  testing::RecordingMainView view_;
  std::unique_ptr<ClientCore> core_;
};

TEST(ClientCoreCompositionTest, AMissingBackendIsNamed) {
  VirtualScheduler scheduler;
  testing::TempDir dir;
  DemoBackends backends(SettingsFiles::In(dir.path()), scheduler);
  AppContext app;
  backends.Fill(app.platform);
  app.platform.scheduler = &scheduler;
  testing::RecordingMainView view;
  try {
    ClientCore core(app, view);
    ADD_FAILURE() << "a platform without a shell was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("shell"), std::string::npos) << e.what();
  }
}

TEST_F(ClientCoreTest, MenusTimersAndTheStartUpWorkReachTheirParts) {
  Session& session = app_.session;
  MainWindowController& main = core_->main();

  session.pages.tutorial = "http://service.example/tarvoclient199/help.htm";
  main.OpenTutorial();
  EXPECT_EQ(shell_.opened, Texts{session.pages.tutorial});

  testing::RecordingDialogs dialogs;
  core_->UseAccountDialogs(dialogs);
  main.OpenRegistration();
  main.OpenTopUp();
  main.OpenPasswordChange();
  EXPECT_EQ(dialogs.opened, (Texts{"registration", "topup", "password"}));

  // The first show derives the second-stage keys.
  session.account.userKey = "23043637f93064f7cbf1e7a9bd041ef7";
  session.account.passKey = "cf3643b276519914190f3ba7012ce827";
  main.OnShow();
  scheduler_.Advance(100);
  EXPECT_EQ(session.account.checkKeyA, "a74cefefec3e45f1ad5496f35006348a");
  EXPECT_EQ(session.account.checkKeyB, "875980c57a72f38a199732bc77b85513");

  // The account checks run on the main window's own timers.
  session.service.updateVersion = "20.0";
  core_->main().StartVersionCheck();
  EXPECT_TRUE(main.timer(MainTimer::versionCheck).Running());
  scheduler_.Advance(15000);
  ASSERT_EQ(view_.balloons.size(), 1u);
  EXPECT_EQ(view_.balloons[0].title, "更新提示");

  // An expired account cuts the link through the main window's disconnect operation, which the
  // connection engine fills.
  testing::CannedService service;
  service.Reply(endpoints::kExpiryCheck, "expire");
  session.service.host = session.service.backupHost = service.HostAndPort();
  int disconnects = 0;
  main.operations().disconnect = [&] { ++disconnects; };
  core_->main().StartExpiryCheck();
  scheduler_.Advance(main.timer(MainTimer::expiryCheck).Interval());
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(view_.MessageTexts(), Texts{"此帐户已过期，请及时充值后才能使用此功能"});
}

TEST_F(ClientCoreTest, OneGameRouteListServesTheMainWindowTheRouteStepsAndDns) {
  Session& session = app_.session;
  EXPECT_EQ(&core_->main().gameRoutes(), &core_->routes().gameRoutes);
  session.catalogue.routeList = IniDocument::Parse(
      "[全部游戏]\n[lol]\n1=203.0.113.0|255.255.255.0\n2=198.51.100.0|255.255.255.128\n");

  // No link yet: routes without a gateway, and DNS control sees no game routes.
  EXPECT_EQ(core_->LinkClientAddress(), std::nullopt);
  core_->dns().SetLocalNameServers("8.8.8.8");
  EXPECT_FALSE(session.changes.dnsChanged);

  session.link.link = DialUp();
  ASSERT_TRUE(backends_.net().IndexOf("ppp0").has_value());
  EXPECT_EQ(core_->LinkClientAddress(), "10.8.0.2");

  core_->main().LoadGameRoutes("lol");
  const GameRoutes& list = core_->routes().gameRoutes;
  EXPECT_EQ(list[0].destination, "203.0.113.0");
  EXPECT_EQ(list[0].gateway, "10.8.0.2");
  EXPECT_EQ(list[1].mask, "255.255.255.128");
  core_->dns().SetLocalNameServers("8.8.8.8");
  EXPECT_TRUE(session.changes.dnsChanged);

  // The route steps put the game routes on the link's interface of the simulated machine.
  core_->routes().AddGameRoutes();
  Texts through = RoutesThrough("ppp0");
  EXPECT_NE(std::find(through.begin(), through.end(), "203.0.113.0/24"), through.end());
  EXPECT_NE(std::find(through.begin(), through.end(), "198.51.100.0/25"), through.end());

  // A dropped link takes its interface and its routes with it.
  backends_.dialer().DropLinks();
  EXPECT_EQ(backends_.dialer().State(session.link.link), LinkState{LinkPhase::Ended});
  EXPECT_FALSE(backends_.net().IndexOf("ppp0").has_value());
  EXPECT_EQ(core_->LinkClientAddress(), std::nullopt);
}

TEST_F(ClientCoreTest, TheConnectButtonAndTheHotKeyReachTheEngineWhoseLinkCarriesTheGamesRoutes) {
  Session& session = app_.session;
  MainWindowController& main = core_->main();
  ChooseTheLineAndTheGame();

  main.ConnectChosenLine();
  scheduler_.Advance(5000);
  EXPECT_TRUE(session.link.connected);
  EXPECT_EQ(main.state().Caption(MainControl::linkStatusLabel), "Connected");
  EXPECT_EQ(RoutesThrough("ppp0"), (Texts{"10.8.0.1/32", "203.0.113.0/24"}));

  // A press of the hot key is the one-key IP change: with one line, the same line again.
  session.preferences.hotkeyOn = true;
  core_->hotkey().HotKeyDown(session.hotkeyId);
  EXPECT_EQ(backends_.dialer().Dials().size(), 2u);
  EXPECT_TRUE(core_->engine().timer(LinkTimer::ipChangeRateLimit).Running());
  scheduler_.Advance(5000);
  EXPECT_TRUE(session.link.connected);

  main.DisconnectLink();
  EXPECT_FALSE(session.link.connected);
  EXPECT_TRUE(backends_.dialer().ActiveLinks().empty());
  EXPECT_TRUE(RoutesThrough("ppp0").empty());
}

TEST(ClientCoreSettingsTest, TheSettingsWindowStoresWhatTheStartUpLoadsAndTheHotKeyFollows) {
  VirtualScheduler scheduler;
  testing::TempDir dir;
  DemoBackends backends(SettingsFiles::In(dir.path()), scheduler);
  SimHotkeys hotkeys(scheduler);
  RecordingShell shell;
  AppContext app;
  app.deployment = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
  backends.Fill(app.platform);
  app.platform.scheduler = &scheduler;
  app.platform.shell = &shell;
  app.platform.hotkeys = &hotkeys;
  app.session.service.ipChangeOffered = true;
  testing::RecordingMainView view;
  ClientCore core(app, view);

  EXPECT_TRUE(core.main().operations().batchSpeedTest);
  EXPECT_TRUE(core.main().operations().singleSpeedTest);

  // Without a window nothing opens; with one, every opening loads the stored values afresh.
  core.main().OpenSettings();
  int openings = 0;
  core.UseSettingsWindow([&](SettingsController& settings) {
    ++openings;
    settings.OnShow();
    settings.SetChecked(SettingsControl::hotkeyCheck, true);
    settings.SelectItem(SettingsControl::hotkeyChoice, 3);  // F9
    settings.SetChecked(SettingsControl::networkLockCheck, true);
    settings.ApplySettings();
  });
  core.main().OpenSettings();
  EXPECT_EQ(openings, 1);
  EXPECT_TRUE(app.session.preferences.hotkeyOn);
  EXPECT_EQ(app.session.preferences.hotkeyName, "F9");
  EXPECT_EQ(app.session.preferences.networkLock, NetworkLock::On);
  EXPECT_TRUE(hotkeys.Press(VirtualKey::F9));

  // A second run of the program loads the same preferences at start-up.
  AppContext again;
  again.deployment = app.deployment;
  backends.Fill(again.platform);
  again.platform.scheduler = &scheduler;
  again.platform.shell = &shell;
  SimHotkeys otherDesktop(scheduler);
  again.platform.hotkeys = &otherDesktop;
  testing::RecordingMainView otherView;
  core.hotkey().ReleaseHotkey();
  ClientCore second(again, otherView);
  second.AfterLogin();
  EXPECT_EQ(again.session.preferences.hotkeyName, "F9");
  EXPECT_EQ(again.session.preferences.networkLock, NetworkLock::On);
  EXPECT_TRUE(otherDesktop.Press(VirtualKey::F9));
}

TEST_F(ClientCoreTest, TheExitTakesTheLockFirewallAwayAndPutsTheNameServersBack) {
  Session& session = app_.session;
  MainWindowController& main = core_->main();
  ChooseTheLineAndTheGame();
  session.preferences.networkLock = NetworkLock::On;
  backends_.dns().links["eth0"] = {"192.168.1.1"};

  main.ConnectChosenLine();
  scheduler_.Advance(5000);
  ASSERT_TRUE(session.link.connected);
  ASSERT_TRUE(backends_.firewall().table);
  EXPECT_EQ(backends_.firewall().table->tunnels, Texts{"ppp0"});
  // The lock deleted the default route; the name servers still go to the machine's own link.
  EXPECT_EQ(core_->dns().LocalAdapter(), AdapterRegistryName("eth0"));
  core_->dns().SetLocalNameServers("223.5.5.5,223.6.6.6");
  EXPECT_EQ(backends_.dns().links["eth0"], (Texts{"223.5.5.5", "223.6.6.6"}));

  core_->shutdown().RestoreSequence();
  EXPECT_FALSE(backends_.firewall().table);
  EXPECT_EQ(backends_.dns().links["eth0"], Texts{"192.168.1.1"});
  EXPECT_TRUE(core_->RestoreFromJournal().Nothing());
}

TEST_F(ClientCoreTest, TheDemoMachineHasAGatewayWithAHardwareAddress) {
  // The registration's identity: the adapter behind the default route, eth0 of the demo machine.
  EXPECT_EQ(core_->GatewayMac(), "52-54-00-12-34-56");
}

}  // namespace
}  // namespace tarvo
