#pragma once
// Game selection and route mode: the route-set list, the game labels, the tabs that choose
// between one game's routes and all traffic, the game dialog whose pages report a choice by
// navigating to an address carrying "#WebGameJqId=...", and the restore at start-up.
#include <string>
#include <string_view>
#include <vector>

#include "lines/route_mode.h"
#include "platform/settings_store.h"
#include "session/session.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// The marker of an address that reports a game choice.
inline constexpr std::string_view kGameChoiceMarker = "WebGameJqId";

// Tabs of the route-mode control.
enum RouteTab : int { kGameSpeedTab = 0, kTotalAppTab = 1, kRouteTabCount = 2 };

// The route mode for a route-set index (-1 none) and an active tab.
RouteMode RouteModeOf(int routeTypeIndex, int activeTab);

// Pieces of `text` as a comma-text split with `delimiter` cuts it: blanks and control
// characters also end a piece and are skipped around it, double quotation marks group text
// ("" inside them is one mark), empty pieces between two delimiters count, and a delimiter at
// the very end adds an empty piece.
std::vector<std::string> SplitCommaText(std::string_view text, char delimiter);

// The values a game page reported, in order: route-set name, game name, line area, zone. Fewer
// than four when the address lacks a piece (the values before it are still there). The address
// comes as the browser encodes it; each value is percent-decoded after the split, so an escaped
// blank, "#" or "=" stays inside its value.
std::vector<std::string> ParseGameChoice(std::string_view address);

// Position of `name` in `items`, letter case ignored; -1 when absent.
int RouteSetIndex(const std::vector<std::string>& items, std::string_view name);

// "其它所有游戏" / "all other games".
std::string AllOtherGamesText(int langMode);

// The game side of the main window: labels, route-set list, tabs.
class GameSelection {
 public:
  GameSelection(Session& session, WindowState<MainControl>& state, SettingsStore& settings);

  // Route-set list := the names of the route list, set 0 selected.
  void SetRouteSets(std::vector<std::string> names);
  // Set 0 selected, the list otherwise unchanged.
  void SelectAllGames();
  // The active tab changed.
  void SwitchGameTab(int tab);
  // The stored game and tab come back (see the conditions in the source).
  void RestoreAtStartUp();
  // A page reported a choice; nothing happens for an address without the marker. Returns
  // whether the address carried the marker (the dialog then closes).
  bool ApplyReportedChoice(std::string_view address);
  // "其它所有游戏": set 0, no area and zone.
  void ChooseAllOtherGames();

  RouteMode CurrentRouteMode() const;

 private:
  void RestoreStored();
  void ShowChangeGameCaption();
  bool GameShown() const;

  Session& session_;
  WindowState<MainControl>& state_;
  SettingsStore& settings_;
};

// Controls of the game dialog.
enum class GameDialogControl {
  window,  // caption = title
  gameTabs,
  hotGamesTab,
  gameListTab,
  otherGamesTab,
  hotGamesPage,
  gameListPage,  // caption = address
  hintLabel,
  allOtherGamesButton,
  kCount
};

// The game dialog: created for one showing, modal, on top, centred; two service pages and the
// "all other games" tab.
class GameDialogController {
 public:
  static constexpr int kClientWidth = 526;
  static constexpr int kClientHeight = 368;

  GameDialogController(Session& session, GameSelection& games);

  // The window that shows the dialog; set before it is shown.
  void SetView(WindowView& view) { view_ = &view; }
  WindowState<GameDialogControl>& state() { return state_; }

  // Captions and both pages' addresses.
  void OnShow();
  // A completed navigation of either page.
  void PageNavigated(const std::string& address);
  // The button "其它所有游戏".
  void ChooseAllOtherGamesButton();
  // The mouse over the first tab gives its page the keyboard focus.
  void HoverHotGamesTab();

 private:
  void ConfirmAndClose();

  Session& session_;
  GameSelection& games_;
  WindowView* view_ = nullptr;
  WindowState<GameDialogControl> state_;
};

}  // namespace tarvo
