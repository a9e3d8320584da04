#pragma once
// The main window's behaviour: its controls' state and texts in every interface language, its
// timers, the one-shot work after the first show, the menus, the tray, and the line catalogue,
// area and line selection, line table and game selection it hosts. The behaviour of the
// connection (through its presenter, MainLinkPresenter), the latency tests, the settings and the
// account dialogs comes in through MainOperations, filled by the parts that own it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/account_checks.h"
#include "account/expiry_watch.h"
#include "account/main_window_at_login.h"
#include "lines/game_selection.h"
#include "lines/line_catalogue.h"
#include "lines/line_selection.h"
#include "lines/line_table.h"
#include "platform/resting_timer.h"
#include "platform/scheduler.h"
#include "protocol/game_routes.h"
#include "session/app_context.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// The timers of the main window, all created stopped.
enum class MainTimer { startup, tableResort, versionCheck, expiryCheck, kCount };

struct MainTimerEntry {
  MainTimer id;
  const char* name;
  int intervalMs;
};

inline constexpr std::array<MainTimerEntry, static_cast<std::size_t>(MainTimer::kCount)>
    kMainTimers{{
        {MainTimer::startup, "startup", 100},
        {MainTimer::tableResort, "tableResort", 2000},
        {MainTimer::versionCheck, "versionCheck", 15000},
        {MainTimer::expiryCheck, "expiryCheck", 900000},
    }};

// The timer that only redraws the window's table (its order while the batch test fills it).
// It rests while the window is hidden in the tray, as does the link's counters' timer (see
// RestWhileHidden); every other timer (the link and redial watches, the reports and checks)
// keeps running.

// What the main window asks of its window beyond MainView.
class MainWindowView : public MainView {
 public:
  // Shows the game dialog modally; returns when it has closed.
  virtual void RunGameDialog(GameDialogController& dialog) = 0;
};

// Operations of other parts that the main window's controls start. An operation left empty does
// nothing.
struct MainOperations {
  std::function<void()> connect;          // the engine's connect of the chosen line
  std::function<void()> disconnect;       // the engine's disconnect
  std::function<void()> batchSpeedTest;   // ToggleBatchTest: start or pause the batch test
  std::function<void()> singleSpeedTest;  // TestChosenLine: the single test of the selected line
  std::function<void()> settingsDialog;   // the advanced settings dialog
  std::function<void()> registerDialog;   // account registration
  std::function<void()> topUpDialog;      // prepaid-card top-up
  std::function<void()> passwordDialog;   // password change
  std::function<void()> changeLine;       // the engine's one-key IP change
  // Pings the area's lines and connects to the fastest of them.
  std::function<void()> connectToFastestLine;
  std::function<void()> deriveCheckKeys;  // the second-stage key derivation of the login
  std::function<void()> readLocalDns;     // SaveLocalNameServers: the current DNS servers
  std::function<bool()> closeQuery;       // may the window close now (true when empty)
  std::function<void()> shutdown;         // the work when the window closes
  std::function<void(const std::string& url)> openUrl;  // the default browser
  LinkClientAddress linkClientAddress;  // client address of the VPN link, when there is one
};

class MainWindowController : public MainWindowAtLogin, public ExpiryWatch {
 public:
  static constexpr int kClientWidth = 797;
  static constexpr int kClientHeight = 533;

  // `gameRoutes` is the game route list of the route steps: LoadGameRoutes fills it.
  MainWindowController(AppContext& app, MainWindowView& view, GameRoutes& gameRoutes,
                       MainOperations operations = {});
  MainWindowController(const MainWindowController&) = delete;
  MainWindowController& operator=(const MainWindowController&) = delete;

  WindowState<MainControl>& state() override { return state_; }
  const WindowState<MainControl>& state() const { return state_; }
  Session& session() { return app_.session; }
  MainWindowView& view() { return view_; }
  LineTable& table() { return table_; }
  LineSelection& selection() { return selection_; }
  GameSelection& games() { return games_; }
  MainOperations& operations() { return operations_; }
  GameRoutes& gameRoutes() { return gameRoutes_; }

  Timer& timer(MainTimer id) { return *timers_[Index(id)]; }
  // Whether the timer's ticks arrive now (false for the table's timer while it rests).
  bool Ticking(MainTimer id) const;
  // A timer of another part that only redraws this window: it rests while the window is hidden
  // and wakes when it is shown, until StopRestingWhileHidden (which leaves it as it is).
  void RestWhileHidden(RestingTimer& timer);
  void StopRestingWhileHidden(RestingTimer& timer);
  // The account checks the `versionCheck` and `expiryCheck` timers run (none: they do nothing);
  // `checks` must outlive this or be replaced.
  void UseAccountChecks(AccountChecks* checks);
  // `versionCheck` reminds of a newer client until the checks' reminders are used up.
  void StartVersionCheck() override { timer(MainTimer::versionCheck).Start(); }
  // `expiryCheck` runs while a link is up (the engine starts and stops it).
  void StartExpiryCheck() override { timer(MainTimer::expiryCheck).Start(); }
  void StopExpiryCheck() override { timer(MainTimer::expiryCheck).Stop(); }
  // The handler of a timer owned by another part (an empty one: the timer does nothing).
  void SetTimerHandler(MainTimer id, std::function<void()> handler) {
    handlers_[Index(id)] = std::move(handler);
  }

  // --- Start-up ---
  // Sets every text of the window for an interface language (also the texts before any choice):
  // at creation, and from the login window's language list.
  void ApplyLanguage(int langMode) override;
  // The login's list step, right after a login was accepted: the line list and, when offered,
  // the route list, whose route sets then fill the route-set list with its first item selected.
  void DownloadListsAfterLogin(const std::string& userName) override;
  // After a successful login: caption and tray icon.
  void OnCreate();
  // Every show of the window: the timers that redraw its controls tick again, at once; the first
  // show schedules the start-up work.
  void OnShow();
  // The window went out of sight (into the tray): the timers that only redraw its controls rest.
  // To the parts that start and stop them they still count as running.
  void OnHide();
  void RunStartupWork();

  // --- For the connection engine ---
  // The route mode of the next connection.
  RouteMode CurrentRouteMode() const { return games_.CurrentRouteMode(); }
  // Fills gameRoutes from route set `name`.
  void LoadGameRoutes(const std::string& name);
  // The values the close stores: area, line, tab, route set (decimal, "-1" none) and the game
  // labels, by value name.
  std::vector<std::pair<std::string, std::string>> SelectionValues() const;

  // --- Handlers ---
  void SelectArea(int index);
  void SelectLine(int index);
  void EditLineSearch(const std::string& text);
  void SearchLines() { selection_.SearchLines(); }
  void LineSearchKeyPress(char key);
  void LineListKeyPress(char key);
  void OnKeyPress(char key);

  void FocusTableRow(std::optional<std::size_t> row);
  void ChooseTableLine() { selection_.ChooseTableLine(); }
  void ChooseTableLineByDoubleClick() { selection_.ChooseTableLine(); }
  void SortTable(int column) { table_.SortByColumn(column); }
  void TableKeyPress(char key);

  void ConnectChosenLine() { Run(operations_.connect); }
  void DisconnectLink() { Run(operations_.disconnect); }
  void ToggleBatchTest() { Run(operations_.batchSpeedTest); }
  void TestChosenLine() { Run(operations_.singleSpeedTest); }
  void ChoosePptp();
  void ChooseL2tp();

  void ChooseGame();
  void SwitchGameTab(int tab) { games_.SwitchGameTab(tab); }

  // Main menu.
  void OpenRegistration() { Run(operations_.registerDialog); }
  void OpenTopUp() { Run(operations_.topUpDialog); }
  void OpenPasswordChange() { Run(operations_.passwordDialog); }
  void OpenTutorial() { OpenPage(app_.session.pages.tutorial); }
  void OpenFaq() { OpenPage(app_.session.pages.faq); }
  void OpenNotice() { OpenPage(app_.session.pages.notice); }
  void OpenNews() { OpenPage(app_.session.pages.news); }
  void ShowAbout();
  void RefreshLines();
  void OpenSettings() { Run(operations_.settingsDialog); }
  void ChangeIp() { Run(operations_.changeLine); }
  // "连接最快线路" of the main menu and of the tray menu.
  void ConnectFastestLine() { Run(operations_.connectToFastestLine); }

  // Tray icon and its menu.
  void RestoreFromTrayIcon() { view_.RestoreFromTray(); }
  void ShowFromTray() { view_.RestoreFromTray(); }
  void ExitFromTray();
  void ConnectFromTray() { ConnectChosenLine(); }
  void DisconnectFromTray() { DisconnectLink(); }
  void OpenSettingsFromTray() { Run(operations_.settingsDialog); }
  void ShowAboutFromTray() { ShowAbout(); }

  // Line table menu.
  void TestLineFromMenu() { TestChosenLine(); }
  void ConnectFromLineMenu() { ConnectChosenLine(); }
  void CopyLineName();

  // Closing.
  bool MayClose() { return !operations_.closeQuery || operations_.closeQuery(); }
  void OnClose() { Run(operations_.shutdown); }

  // Text of the about box.
  std::string AboutText() const;

 private:
  static std::size_t Index(MainTimer id) { return static_cast<std::size_t>(id); }
  static void Run(const std::function<void()>& operation) {
    if (operation) operation();
  }
  void CreateTimers();
  void SetInitialState();
  void OpenPage(const std::string& url);
  void NavigatePages();
  void ShowGameControls();

  AppContext& app_;
  MainWindowView& view_;
  MainOperations operations_;
  WindowState<MainControl> state_;
  LineTable table_;
  LineSelection selection_;
  GameSelection games_;
  GameRoutes& gameRoutes_;
  std::array<std::unique_ptr<Timer>, kMainTimers.size()> timers_;
  std::array<std::function<void()>, kMainTimers.size()> handlers_;
  RestingTimer& TableResort();
  std::vector<RestingTimer*> restingTimers_;  // they rest while the window is hidden
  bool hidden_ = false;                       // the window is out of sight
  bool routeSetsLoaded_ = false;
  bool shown_ = false;
};

}  // namespace tarvo
