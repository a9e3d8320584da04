/*
 * Tests the main window controller end to end: timers, the delayed start-up work after the first
 * show, language texts, downloads after login, catalogue refresh, key and menu commands, tray exit
 * and the values kept at close. The operations the controller triggers are replaced by lambdas
 * that append a name to calls_, so tests compare which calls were made and in what order. The
 * CannedService answers configured endpoint paths and records requests, and the world's virtual
 * scheduler advances time so that timers fire when told.
 */
#include "app/main_window_controller.h"

#include <gtest/gtest.h>

#include <map>

#include "lines/stored_selection.h"
#include "protocol/endpoints.h"
#include "support/canned_service.h"
#include "support/main_window_fixture.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;
using testing::RecordingMainView;
using Texts = std::vector<std::string>;

// calls_ is declared before the controller because the operations it receives push into it;
// service_ is built after the controller, but its host is read only in the constructor body, once
// all members exist.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : controller_(world_.app, view_, world_.gameRoutes, Operations()) {
    Session& session = world_.app.session;
    session.service.host = service_.HostAndPort();
    session.account.userName = "alice";
    session.pages.tutorial = "http://tutorial";
    session.pages.faq = "http://faq";
    session.pages.notice = "http://notice";
    session.pages.news = "http://news";
    world_.SetLineList(
        "[Asia]\nHK={10.0.0.1},95%,1,1\nSG={10.0.0.2},90%,2,3\n[Europe]\nDE={10.1.0.1},80%,1,1\n");
  }

  MainOperations Operations() {
    MainOperations ops;
    // Each recorder captures a string literal, so the name stays valid for as long as the lambda
    // lives.
    auto record = [this](const char* name) { return [this, name] { calls_.push_back(name); }; };
    ops.connect = record("connect");
    ops.disconnect = record("disconnect");
    ops.batchSpeedTest = record("batch");
    ops.singleSpeedTest = record("single");
    ops.settingsDialog = record("settings");
    ops.registerDialog = record("register");
    ops.topUpDialog = record("topup");
    ops.passwordDialog = record("password");
    ops.changeLine = record("changeline");
    // Records the row count at call time, which shows whether the table was filled before the keys
    // were derived.
    ops.deriveCheckKeys = [this] {
      calls_.push_back("keys:rows=" + std::to_string(controller_.table().RowCount()));
    };
    ops.readLocalDns = [this] {
      calls_.push_back("dns");
      throw std::runtime_error("no DNS");  // errors of this step are swallowed
    };
    ops.openUrl = [this](const std::string& url) { calls_.push_back("open:" + url); };
    // A fixed client address, which becomes the gateway of each loaded game route.
    ops.linkClientAddress = [] { return std::optional<std::string>("10.8.0.6"); };
    return ops;
  }

  WindowState<MainControl>& state() { return controller_.state(); }

  MainWindowWorld world_;
  RecordingMainView view_;
  std::vector<std::string> calls_;
  MainWindowController controller_;
  testing::CannedService service_;
};

// Every timer starts stopped with its interval in milliseconds; advancing twice the expiry
// interval after starting it gives two ticks.
TEST_F(MainWindowTest, EveryTimerIsCreatedStoppedWithItsInterval) {
  EXPECT_TRUE(world_.scheduler.RunningTimers().empty());
  const std::map<std::string, int> expected = {
      {"startup", 100},
      {"tableResort", 2000},
      {"versionCheck", 15000},
      {"expiryCheck", 900000},
  };
  for (const MainTimerEntry& entry : kMainTimers) {
    Timer& timer = controller_.timer(entry.id);
    EXPECT_EQ(timer.Interval(), expected.at(timer.Name())) << timer.Name();
    EXPECT_FALSE(timer.Running());
  }
  int ticks = 0;
  controller_.SetTimerHandler(MainTimer::expiryCheck, [&] { ++ticks; });
  controller_.timer(MainTimer::expiryCheck).Start();
  world_.scheduler.Advance(2 * 900000);
  EXPECT_EQ(ticks, 2);
}

TEST_F(MainWindowTest, StartUpWorkRunsOnce100msAfterTheFirstShowInItsOrder) {
  world_.app.session.service.gameRoutesOffered = false;
  world_.StoreSelection(stored_selection::kAreaIndex, "0");
  world_.StoreSelection(stored_selection::kLineIndex, "1");
  controller_.OnCreate();
  controller_.OnShow();
  // After OnShow the start-up work is Due, and it runs only when the 100 ms start-up timer fires.
  EXPECT_EQ(world_.app.session.lines.firstShow, FirstShow::Due);
  // Nothing runs at 99 ms; the next millisecond fires the timer.
  world_.scheduler.Advance(99);
  EXPECT_TRUE(calls_.empty());
  world_.scheduler.Advance(1);

  // The table is filled before the keys are derived; the DNS failure ends only its step.
  EXPECT_EQ(calls_, (Texts{"keys:rows=2", "dns"}));
  EXPECT_EQ(state().Text(MainControl::lineList), "SG");  // the stored line stays selected
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), "当前节点：SG");
  EXPECT_FALSE(state().Visible(MainControl::gameTabs));
  EXPECT_FALSE(state().Visible(MainControl::gameNameLabel));
  // Each page caption is built from the service host plus a fixed path.
  const std::string host = "http://" + world_.app.session.service.host;
  EXPECT_EQ(state().Caption(MainControl::bannerPage), host + "/tarvoclient199/maintop.htm");
  EXPECT_EQ(state().Caption(MainControl::newsPage), host + "/tarvoclient199/news.htm");
  EXPECT_EQ(state().Caption(MainControl::appPage), host + "/tarvoclient199/app.htm");
  EXPECT_EQ(world_.app.session.lines.firstShow, FirstShow::Done);
  EXPECT_FALSE(controller_.timer(MainTimer::startup).Running());

  // Showing the window again (back from the tray) repeats nothing.
  controller_.OnShow();
  world_.scheduler.Advance(1000);
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(state().Caption(MainControl::trayIcon), "塔沃加速器（星耀）静态 v19.9");
  EXPECT_TRUE(state().Enabled(MainControl::trayIcon));
}

// When game routes are offered, the tabs and game label show; the route set list stays hidden but
// holds one default item, which is selected.
TEST_F(MainWindowTest, GameControlsShowOnlyWhenTheServiceOffersGameRoutes) {
  world_.app.session.service.gameRoutesOffered = true;
  controller_.OnShow();
  world_.scheduler.Advance(100);
  EXPECT_TRUE(state().Visible(MainControl::gameTabs));
  EXPECT_TRUE(state().Visible(MainControl::gameNameLabel));
  EXPECT_FALSE(state().Visible(MainControl::routeSetList));
  EXPECT_EQ(state().Items(MainControl::routeSetList), Texts{"全部游戏"});
  EXPECT_EQ(state().ItemIndex(MainControl::routeSetList), 0);
}

// Each case applies a language and checks one caption; unset and simplified differ, as in the
// colon form of the area label.
TEST_F(MainWindowTest, LanguageSetsEveryTextOfTheWindow) {
  struct Case {
    int lang;
    MainControl control;
    const char* text;
  };
  const Case cases[] = {
      {kLangUnset, MainControl::areaListLabel, "地区："},
      {kLangSimplified, MainControl::areaListLabel, "地区:"},
      {kLangEnglish, MainControl::areaListLabel, "Area:"},
      {kLangUnset, MainControl::lineConnectItem, "启用连接"},
      {kLangSimplified, MainControl::lineConnectItem, "启动加速"},
      {kLangTraditional, MainControl::accountMenu, "用戶管理"},
      {kLangEnglish, MainControl::linkProtocolLabel, "Mode: auto"},
      {kLangSimplified, MainControl::linkProtocolLabel, "连接方式: 自动"},
      {kLangEnglish, MainControl::delayColumn, "Delay(ms)"},
      {kLangEnglish, MainControl::window, "Tarvo Network Game Client v19.9"},
      {kLangEnglish, MainControl::appsTab, "TotalApp"},
      {kLangEnglish, MainControl::copyLineNameItem, "copy line name"},
      {kLangEnglish, MainControl::modeFourRadio, "Mode4"},
      {kLangUnset, MainControl::changeIpItem, "一键换IP"},
  };
  for (const Case& c : cases) {
    controller_.ApplyLanguage(c.lang);
    EXPECT_EQ(state().Caption(c.control), c.text) << c.lang << " " << static_cast<int>(c.control);
  }
  // English also renames the default route set item and sets the mode radios, disconnect button
  // and help menu as checked below.
  controller_.ApplyLanguage(kLangEnglish);
  EXPECT_EQ(state().Items(MainControl::routeSetList), Texts{"global"});
  EXPECT_EQ(state().ItemIndex(MainControl::routeSetList), 0);
  EXPECT_EQ(state().Items(MainControl::gameTabs), (Texts{"GameSpeed", "TotalApp"}));
  EXPECT_FALSE(state().Enabled(MainControl::modeThreeRadio));
  EXPECT_TRUE(state().Visible(MainControl::modeThreeRadio));
  EXPECT_TRUE(state().Checked(MainControl::pptpModeRadio));
  EXPECT_FALSE(state().Enabled(MainControl::disconnectButton));
  EXPECT_FALSE(state().Visible(MainControl::helpMenu));
}

// The service answers the line list and route list paths; the route set items come from the route
// list's sections and the line list replaces the catalogue.
TEST_F(MainWindowTest, LoginDownloadsFillTheRouteSetsWhenOffered) {
  service_.Reply(endpoints::kLineList, "[日本]\nJP={1.2.3.4},1,1,1\n");
  service_.Reply(endpoints::kRouteList, "[全部游戏]\n[魔兽世界]\n1=10.0.0.0|255.0.0.0\n");
  world_.app.session.service.gameRoutesOffered = true;
  controller_.DownloadListsAfterLogin("alice");
  EXPECT_EQ(state().Items(MainControl::routeSetList), (Texts{"全部游戏", "魔兽世界"}));
  EXPECT_EQ(state().ItemIndex(MainControl::routeSetList), 0);
  EXPECT_EQ(world_.app.session.catalogue.lineList.SectionNames(), Texts{"日本"});

  controller_.ApplyLanguage(kLangEnglish);  // route sets from the service stay as they came
  EXPECT_EQ(state().Items(MainControl::routeSetList), (Texts{"全部游戏", "魔兽世界"}));

  // Loading a set takes the destination from its entry and the gateway from linkClientAddress, and
  // the route list always has kRouteListCapacity entries.
  controller_.LoadGameRoutes("魔兽世界");
  EXPECT_EQ(controller_.gameRoutes()[0].destination, "10.0.0.0");
  EXPECT_EQ(controller_.gameRoutes()[0].gateway, "10.8.0.6");
  EXPECT_EQ(controller_.gameRoutes().size(), kRouteListCapacity);
}

// With no reply configured, the refresh fails with one message and leaves areas, the selected line
// and the table rows as they were; one request went to the refresh path.
TEST_F(MainWindowTest, RefreshReplacesTheCatalogueOrLeavesEverythingWithOneMessage) {
  controller_.OnShow();
  world_.scheduler.Advance(100);
  controller_.FocusTableRow(1);
  controller_.ChooseTableLine();
  const Texts areas = state().Items(MainControl::areaList);
  std::shared_ptr<LineRecord> row = controller_.table().Row(0);

  controller_.RefreshLines();
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text, "无法更新服务器列表，请稍后再试");
  EXPECT_EQ(state().Items(MainControl::areaList), areas);
  EXPECT_EQ(state().Text(MainControl::lineList), "SG");
  EXPECT_EQ(controller_.table().Row(0), row);
  ASSERT_EQ(service_.Requests().size(), 1u);
  EXPECT_EQ(service_.Requests()[0].path, endpoints::kLineListRefresh);

  // The reply's addresses are scrambled the way the deployment expects, and the table shows them
  // plain again.
  service_.Reply(
      endpoints::kLineListRefresh,
      testing::WithScrambledAddresses("[Asia]\nTW={10.0.0.9},60%,1,1\nHK={10.0.0.1},95%,1,1\n",
                                      world_.app.deployment.scramble));
  world_.StoreSelection(stored_selection::kAreaIndex, "0");
  world_.StoreSelection(stored_selection::kLineIndex, "1");
  controller_.RefreshLines();
  EXPECT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(state().Items(MainControl::areaList), Texts{"Asia"});
  EXPECT_EQ(state().Text(MainControl::lineList), "TW");  // line 0, not the stored line
  ASSERT_EQ(controller_.table().RowCount(), 2u);
  EXPECT_EQ(controller_.table().Row(0)->ip, "10.0.0.9");
  EXPECT_GE(view_.repaints, 2);
}

TEST_F(MainWindowTest, EnterConnectsAndDoubleClickOnlySelects) {
  controller_.OnShow();
  world_.scheduler.Advance(100);
  calls_.clear();
  controller_.FocusTableRow(1);
  // A double click only selects the row's line; no operation is called.
  controller_.ChooseTableLineByDoubleClick();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(state().Text(MainControl::lineList), "SG");
  // Six commands follow and five connect calls are expected.
  controller_.TableKeyPress(13);
  controller_.LineListKeyPress(13);
  controller_.OnKeyPress(13);
  controller_.OnKeyPress('a');
  controller_.ConnectFromLineMenu();
  controller_.ConnectFromTray();
  EXPECT_EQ(calls_, (Texts{"connect", "connect", "connect", "connect", "connect"}));
}

TEST_F(MainWindowTest, CopyTakesTheLineListEvenWhenAnotherRowWasRightClicked) {
  controller_.OnShow();
  world_.scheduler.Advance(100);
  controller_.FocusTableRow(0);
  controller_.ChooseTableLine();
  // Copy takes the line list's text (SG), not the focused row (HK).
  controller_.SelectLine(1);  // the line list now names another line than the focused row
  controller_.CopyLineName();
  EXPECT_EQ(view_.clipboard, Texts{"SG"});
}

// Each menu command reaches its operation or opens its page, in the order given.
TEST_F(MainWindowTest, MenusReachTheirOperationsAndPages) {
  controller_.OpenRegistration();
  controller_.OpenTopUp();
  controller_.OpenPasswordChange();
  controller_.OpenTutorial();
  controller_.OpenFaq();
  controller_.OpenNotice();
  controller_.OpenNews();
  controller_.OpenSettings();
  controller_.OpenSettingsFromTray();
  controller_.TestLineFromMenu();
  controller_.ChangeIp();
  controller_.ToggleBatchTest();
  EXPECT_EQ(calls_, (Texts{"register", "topup", "password", "open:http://tutorial",
                           "open:http://faq", "open:http://notice", "open:http://news", "settings",
                           "settings", "single", "changeline", "batch"}));
  // Both About commands show a message; the first holds the window title.
  controller_.ShowAbout();
  controller_.ShowAboutFromTray();
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_NE(view_.messages[0].text.find("塔沃加速器（星耀）静态 v19.9"), std::string::npos);
  controller_.RestoreFromTrayIcon();
  controller_.ShowFromTray();
  EXPECT_EQ(view_.restores, 2);
}

// Exiting from the tray closes the window every time and calls disconnect first only while
// connected.
TEST_F(MainWindowTest, ExitFromTheTrayDisconnectsFirstWhenConnected) {
  controller_.ExitFromTray();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(view_.closes, 1);
  world_.app.session.link.connected = true;
  controller_.ExitFromTray();
  EXPECT_EQ(calls_, Texts{"disconnect"});
  EXPECT_EQ(view_.closes, 2);
}

TEST_F(MainWindowTest, ModeButtonsSetTheProtocolLabel) {
  world_.app.session.language = kLangEnglish;
  controller_.ChooseL2tp();
  EXPECT_EQ(state().Caption(MainControl::linkProtocolLabel), "Mode: L2TP");
  EXPECT_TRUE(state().Checked(MainControl::l2tpModeRadio));
  EXPECT_FALSE(state().Checked(MainControl::pptpModeRadio));
  world_.app.session.language = kLangSimplified;
  // The simplified caption set by ChoosePptp has no space after the colon, unlike the one
  // ApplyLanguage sets.
  controller_.ChoosePptp();
  EXPECT_EQ(state().Caption(MainControl::linkProtocolLabel), "连接方式:自动");
}

TEST_F(MainWindowTest, SelectionValuesAreWhatTheCloseStores) {
  // Route sets are set before the show; switching to the total app tab sets apptype to 1.
  controller_.games().SetRouteSets({"全部游戏", "WoW"});
  controller_.OnShow();
  world_.scheduler.Advance(100);
  controller_.SwitchGameTab(kTotalAppTab);
  auto values = controller_.SelectionValues();
  // SelectionValues gives name and value pairs, collected into a map to look them up by name.
  std::map<std::string, std::string> byName(values.begin(), values.end());
  EXPECT_EQ(byName.at("AREACombobox2"), "0");
  EXPECT_EQ(byName.at("IPCombobox2"), "0");
  EXPECT_EQ(byName.at("apptype"), "1");
  EXPECT_EQ(byName.at("routetype"), "0");
  EXPECT_EQ(byName.at("gamenameinfo"), "请选择游戏");
  EXPECT_EQ(byName.at("gameareainfo"), "");
}

}  // namespace
}  // namespace tarvo
