/*
 * Checks how '#'-separated text is split, how values are read from a game page's address, how the
 * route set and the active tab give a route mode, how the game dialog drives the main window
 * through MainWindowController, and how a stored selection is restored at start-up. In
 * GameDialogTest, ChooseGame opens the dialog through the recording view's onGameDialog hook. The
 * hook attaches dialogView_, calls OnShow and then runs the test's script, which imitates page
 * navigations or button presses. The restore tests build a fresh world per case, store the
 * selection keys and then call RestoreAtStartUp.
 */
#include "lines/game_selection.h"

#include <gtest/gtest.h>

#include "app/main_window_controller.h"
#include "lines/stored_selection.h"
#include "protocol/texts.h"
#include "support/main_window_fixture.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;
using testing::RecordingMainView;
using testing::RecordingWindowView;
using Texts = std::vector<std::string>;

TEST(CommaTextSplitTest, PiecesFollowTheCommaTextRules) {
  struct Case {
    const char* text;
    Texts pieces;
  };
  // An empty text gives no pieces, yet a lone separator gives two empty ones. Outside quotation
  // marks, blanks split pieces just as the separator does.
  const Case cases[] = {
      {"a#b#c", {"a", "b", "c"}},
      {"a##b", {"a", "", "b"}},  // empty pieces between two separators count
      {"a#", {"a", ""}},         // so does one after a final separator
      {"#", {"", ""}},
      {"", {}},
      {"  a b\t#\tc  ", {"a", "b", "c"}},  // blanks and controls end pieces and are skipped
      {"\"x y\"#z", {"x y", "z"}},         // quotation marks group text
      {"\"a\"\"b\"#c", {"a\"b", "c"}},     // a doubled mark inside them is one mark
      {"\"ab\"cd#e", {"ab", "cd", "e"}},
      {"\"open#end", {"open#end"}},  // an unclosed group runs to the end
      {"名字#魔兽世界", {"名字", "魔兽世界"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitCommaText(c.text, '#'), c.pieces);
  }
}

TEST(GameChoiceTest, AddressesGiveTheirValuesUpToTheFirstMissingPiece) {
  struct Case {
    const char* address;
    Texts values;
  };
  // Any key is accepted (n=, a=, z= work like name=). A value runs from the first "=" to the next
  // "=". A piece with no "=" ends the list. Percent escapes are decoded only after splitting, so
  // %23 and %3D come back as "#" and "=". Malformed escapes such as %zz are kept as written. An
  // address with no pieces gives no values.
  const Case cases[] = {
      {"http://h/hot.php#WebGameJqId=wow#name=魔兽世界#area=电信#zone=一区",
       {"wow", "魔兽世界", "电信", "一区"}},
      {"http://h/x#WebGameJqId=wow#n=WoW#a=#z=", {"wow", "WoW", "", ""}},
      {"http://h/x#WebGameJqId=wow#n=WoW#a=North", {"wow", "WoW", "North"}},
      {"http://h/x#WebGameJqId=wow#name#a=b#z=c", {"wow"}},                // a piece without "="
      {"http://h/x#WebGameJqId=a=b#n=c=d#a=e#z=f", {"a", "c", "e", "f"}},  // up to the next "="
      {"http://h/x#WebGameJqId=wow#n=World of Warcraft#a=b#z=c",
       {"wow", "World"}},  // blanks cut: "of" has no "="
      {"http://h/x#WebGameJqId=wow#\"n=World of Warcraft\"#a=b#z=c", {"wow", "World", "b", "c"}},
      // As the browser encodes it: each value decoded after the split.
      {"http://h/x#WebGameJqId=%E9%AD%94#n=a%20b#a=c#z=d", {"魔", "a b", "c", "d"}},
      {"http://h/x#WebGameJqId=Route%20Set%201#n=WoW#a=%E7%94%B5%E4%BF%A1#z=Zone%201",
       {"Route Set 1", "WoW", "电信", "Zone 1"}},
      {"http://h/x#WebGameJqId=a%23b#n=c%3Dd#a=%25#z=100%", {"a#b", "c=d", "%", "100%"}},
      {"http://h/x#WebGameJqId=%zz#n=%4#a=%E9#z=d", {"%zz", "%4", "\xEF\xBF\xBD", "d"}},
      {"http://h/x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(ParseGameChoice(c.address), c.values);
  }
}

TEST(RouteModeTest, TheRouteSetAndTheTabChooseTheMode) {
  struct Case {
    int routeType, tab;
    RouteMode mode;
  };
  // Route type 0, or the total-app tab with any type, gives AllTraffic. On the game tab a positive
  // type gives PerGame and -1 gives None.
  const Case cases[] = {
      {0, kGameSpeedTab, RouteMode::AllTraffic}, {0, kTotalAppTab, RouteMode::AllTraffic},
      {3, kTotalAppTab, RouteMode::AllTraffic},  {-1, kTotalAppTab, RouteMode::AllTraffic},
      {1, kGameSpeedTab, RouteMode::PerGame},    {3, kGameSpeedTab, RouteMode::PerGame},
      {-1, kGameSpeedTab, RouteMode::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RouteModeOf(c.routeType, c.tab), c.mode) << c.routeType << "/" << c.tab;
}

class GameDialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so world_ and view_ already exist when controller_
  // takes references to them.
  GameDialogTest() : controller_(world_.app, view_, world_.gameRoutes) {
    // The host from which the dialog builds the two page addresses checked below.
    world_.app.session.service.host = "service.example:8080";
    // Indexes 0 to 3, which the ItemIndex expectations of the dialog and restore tests refer to.
    controller_.games().SetRouteSets({"全部游戏", "WoW", "Dota", "LoL"});
    // Runs when the controller asks the view for the game dialog. The view is attached before
    // OnShow, so everything OnShow and the script do is recorded in dialogView_.
    view_.onGameDialog = [this](GameDialogController& dialog) {
      dialog.SetView(dialogView_);
      dialog.OnShow();
      // Empty unless Choose has set a script.
      if (script_) script_(dialog);
    };
  }

  void Choose(std::function<void(GameDialogController&)> script) {
    // The script is stored first because the hook reads script_ while ChooseGame runs.
    script_ = std::move(script);
    controller_.ChooseGame();
  }
  const std::string& Caption(MainControl c) { return controller_.state().Caption(c); }

  MainWindowWorld world_;
  RecordingMainView view_;
  RecordingWindowView dialogView_;
  MainWindowController controller_;
  std::function<void(GameDialogController&)> script_;
};

TEST_F(GameDialogTest, ShowsBothServicePagesAndItsCaptions) {
  Choose([](GameDialogController& dialog) {
    auto& s = dialog.state();
    EXPECT_EQ(s.Caption(GameDialogControl::hotGamesPage),
              "http://service.example:8080/sysadmin/gameapi/hottarvo199.php");
    EXPECT_EQ(s.Caption(GameDialogControl::gameListPage),
              "http://service.example:8080/sysadmin/gameapi/gamelisttarvo199.php");
    EXPECT_EQ(s.Caption(GameDialogControl::window), "选择游戏");
    EXPECT_EQ(s.Caption(GameDialogControl::allOtherGamesButton), "其它所有游戏");
    EXPECT_EQ(s.Caption(GameDialogControl::hintLabel),
              "如果游戏大全中没有包含您所玩的游戏，请选择点击  \"其他所有游戏\"  "
              "即可;也可以联系客服手动添加");
  });
  // gameDialogs counts how often the main view was asked to show the dialog.
  EXPECT_EQ(view_.gameDialogs, 1);
}

TEST_F(GameDialogTest, AReportedChoiceFillsTheLabelsAndClosesAfterTheMessage) {
  Choose([](GameDialogController& dialog) {
    // The first address lacks the marker and changes nothing. The second has the marker in lower
    // case, and "dota" still selects "Dota" at index 2.
    dialog.PageNavigated(
        "http://service.example:8080/sysadmin/gameapi/hottarvo199.php");  // no marker
    dialog.PageNavigated("http://h/list.php#webgamejqid=dota#name=刀塔#area=电信#zone=二区");
  });
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), 2);
  EXPECT_EQ(Caption(MainControl::gameNameValue), "刀塔");
  EXPECT_EQ(Caption(MainControl::gameAreaValue), "电信");
  EXPECT_EQ(Caption(MainControl::gameZoneValue), "二区");
  EXPECT_EQ(Caption(MainControl::chooseGameButton), "更换游戏");
  EXPECT_EQ(world_.app.session.lines.gameRouteId, "dota");
  EXPECT_EQ(dialogView_.MessageTexts(),
            Texts{"请您选择好游戏后，再选择一条合适的线路，最后点击启动加速"});
  EXPECT_EQ(dialogView_.closes, 1);
  EXPECT_EQ(controller_.CurrentRouteMode(), RouteMode::PerGame);
}

TEST_F(GameDialogTest, ValuesWithBlanksAsTheBrowserEncodesThemComeBackWhole) {
  // The route set contains blanks, so the list only matches when the encoded route id is decoded
  // to "world of warcraft".
  controller_.games().SetRouteSets({"全部游戏", "World of Warcraft", "Dota"});
  Choose([](GameDialogController& dialog) {
    dialog.PageNavigated(
        "http://h/hot.php#WebGameJqId=world%20of%20warcraft#name=WoW%20Classic"
        "#area=%E7%94%B5%E4%BF%A1#zone=Zone%201");
  });
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), 1);
  EXPECT_EQ(Caption(MainControl::gameNameValue), "WoW Classic");
  EXPECT_EQ(Caption(MainControl::gameAreaValue), "电信");
  EXPECT_EQ(Caption(MainControl::gameZoneValue), "Zone 1");
  EXPECT_EQ(world_.app.session.lines.gameZone, "Zone 1");
}

TEST_F(GameDialogTest, AddressesWithoutTheMarkerChangeNothing) {
  Choose([](GameDialogController& dialog) {
    // With no marker, the list stays at its starting index 0, the labels keep their placeholders,
    // and no message is shown or close made.
    dialog.PageNavigated("http://h/list.php#name=x#a=b#c=d#e=f");
  });
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), 0);
  EXPECT_EQ(Caption(MainControl::gameNameValue), "请选择游戏");
  EXPECT_EQ(Caption(MainControl::chooseGameButton), "选择游戏");
  EXPECT_TRUE(dialogView_.messages.empty());
  EXPECT_EQ(dialogView_.closes, 0);
}

TEST_F(GameDialogTest, AnUnknownSetOrMissingPiecesStillCloseTheDialog) {
  world_.app.session.language = kLangEnglish;
  Choose([](GameDialogController& dialog) {
    // "Quake" matches no route set, so the list goes to -1 and the mode to None. The labels are
    // still filled and the dialog still closes.
    dialog.PageNavigated("http://h/#WebGameJqId=Quake#n=Q#a=A#z=Z");
  });
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), -1);
  EXPECT_EQ(controller_.CurrentRouteMode(), RouteMode::None);
  EXPECT_EQ(Caption(MainControl::gameNameValue), "Q");
  EXPECT_EQ(Caption(MainControl::chooseGameButton), "ChangeGame");

  Choose([](GameDialogController& dialog) {
    // Only two values arrive. The session takes the route id and the name, but the labels keep the
    // Quake values and the list stays at -1, although LoL is set 3.
    dialog.PageNavigated("http://h/#WebGameJqId=LoL#n=League");
  });
  EXPECT_EQ(world_.app.session.lines.gameRouteId, "LoL");
  EXPECT_EQ(world_.app.session.lines.gameName, "League");
  EXPECT_EQ(Caption(MainControl::gameNameValue), "Q");  // labels unchanged
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), -1);
  EXPECT_EQ(dialogView_.closes, 2);
  EXPECT_EQ(dialogView_.MessageTexts().back(),
            "Please select a good game, then choose a suitable line, and finally click Connect");
}

TEST_F(GameDialogTest, AllOtherGamesChoosesTheFirstSet) {
  Choose([](GameDialogController& dialog) {
    dialog.PageNavigated("http://h/#WebGameJqId=LoL#n=L#a=A#z=Z");
  });
  // The second dialog ends with the all-other-games button. It selects set 0, clears area and
  // zone, and brings the close count to 2 over both dialogs.
  Choose([](GameDialogController& dialog) { dialog.ChooseAllOtherGamesButton(); });
  EXPECT_EQ(controller_.state().ItemIndex(MainControl::routeSetList), 0);
  EXPECT_EQ(Caption(MainControl::gameNameValue), "其它所有游戏");
  EXPECT_EQ(Caption(MainControl::gameAreaValue), "");
  EXPECT_EQ(Caption(MainControl::gameZoneValue), "");
  EXPECT_EQ(Caption(MainControl::chooseGameButton), "更换游戏");
  EXPECT_EQ(dialogView_.closes, 2);
  EXPECT_EQ(controller_.CurrentRouteMode(), RouteMode::AllTraffic);
}

TEST(GameRestoreTest, StoredChoiceComesBackOnlyWhenItStillFits) {
  struct Case {
    const char* routeType;  // nullptr: missing
    const char* gameName;
    const char* tab;
    int lang;
    int routeIndex;  // after the restore (0 is the index the list starts with)
    const char* nameLabel;
    int activeTab;
    const char* chooseGameButton;
  };
  // A choice comes back only when the route type is a number within the sets and, for type 0, the
  // name equals the all-other-games text of the session's language. An unreadable type such as
  // "abc" ends the restore before the tab, so tab "1" is not applied. A stored game name of "-1"
  // restores an empty label. A tab that is not a number, or beyond the two tabs, leaves tab 0.
  const Case cases[] = {
      {"3", "LoL", nullptr, kLangSimplified, 3, "LoL", 0, "更换游戏"},
      {"0", "其它所有游戏", "1", kLangSimplified, 0, "其它所有游戏", 1, "更换游戏"},
      {"0", "all other games", nullptr, kLangEnglish, 0, "all other games", 0, "ChangeGame"},
      {"0", "all other games", nullptr, kLangSimplified, 0, "请选择游戏", 0, "选择游戏"},
      {"0", "LoL", "1", kLangSimplified, 0, "请选择游戏", 1, "选择游戏"},
      {"4", "LoL", nullptr, kLangSimplified, 0, "请选择游戏", 0, "选择游戏"},  // beyond the sets
      {"-1", "LoL", nullptr, kLangSimplified, 0, "请选择游戏", 0, "选择游戏"},
      {nullptr, "LoL", "0", kLangSimplified, 0, "请选择游戏", 0, "选择游戏"},
      {"abc", "LoL", "1", kLangSimplified, 0, "请选择游戏", 0, "选择游戏"},  // stops before the tab
      {"2", "-1", "x", kLangSimplified, 2, "", 0,
       "更换游戏"},  // zone label restored, tab not a number
      {"2", "Dota", "2", kLangSimplified, 2, "Dota", 0, "更换游戏"},  // tab beyond the two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routeType ? c.routeType : "(missing)") + " " + c.gameName + " " +
                 (c.tab ? c.tab : "(missing)"));
    MainWindowWorld world;
    RecordingMainView view;
    world.app.session.language = c.lang;
    MainWindowController controller(world.app, view, world.gameRoutes);
    controller.games().SetRouteSets({"全部游戏", "WoW", "Dota", "LoL"});
    if (c.routeType) world.StoreSelection(stored_selection::kRouteType, c.routeType);
    world.StoreSelection(stored_selection::kGameName, c.gameName);
    // The area is always stored as "-1" and always expected to show empty, both when restored and
    // when not.
    world.StoreSelection(stored_selection::kGameArea, "-1");
    world.StoreSelection(stored_selection::kGameZone, "一区");
    if (c.tab) world.StoreSelection(stored_selection::kActiveTab, c.tab);
    controller.games().RestoreAtStartUp();
    const auto& state = controller.state();
    EXPECT_EQ(state.ItemIndex(MainControl::routeSetList), c.routeIndex);
    // The name and zone labels take stored values only when the choice came back, and the expected
    // button text tells which case applies.
    bool restored = std::string(c.chooseGameButton) == "更换游戏" ||
                    std::string(c.chooseGameButton) == "ChangeGame";
    EXPECT_EQ(state.Caption(MainControl::gameNameValue),
              restored ? c.nameLabel : PickText(c.lang, "please select game", "请选择游戏"));
    EXPECT_EQ(state.Caption(MainControl::gameAreaValue), "");
    EXPECT_EQ(state.Caption(MainControl::gameZoneValue), restored ? "一区" : "");
    EXPECT_EQ(state.ItemIndex(MainControl::gameTabs), c.activeTab);
    EXPECT_EQ(state.Caption(MainControl::chooseGameButton), c.chooseGameButton);
  }
}

TEST(GameRestoreTest, TheTotalAppTabSendsEverythingThroughTheTunnel) {
  MainWindowWorld world;
  RecordingMainView view;
  MainWindowController controller(world.app, view, world.gameRoutes);
  controller.games().SetRouteSets({"全部游戏", "WoW", "Dota", "LoL"});
  // Route type 2 with the total-app tab gives AllTraffic although a game is restored. Switching to
  // the game tab then gives PerGame.
  world.StoreSelection(stored_selection::kRouteType, "2");
  world.StoreSelection(stored_selection::kGameName, "Dota");
  world.StoreSelection(stored_selection::kActiveTab, "1");
  controller.games().RestoreAtStartUp();
  EXPECT_EQ(controller.state().Caption(MainControl::gameNameValue), "Dota");
  EXPECT_EQ(controller.CurrentRouteMode(), RouteMode::AllTraffic);
  controller.SwitchGameTab(kGameSpeedTab);
  EXPECT_EQ(controller.CurrentRouteMode(), RouteMode::PerGame);
}

}  // namespace
}  // namespace tarvo
