#pragma once
// The main window's behaviour: its controls' state and texts in every interface language, its
// timers, the one-shot work after the first show, the menus, the tray, and the line catalogue,
// area and line selection, line table and game selection it hosts. The behaviour of the
// connection, the latency tests, the settings and the account dialogs comes in through
// MainOperations, filled by the parts that own it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/main_controls.h"
#include "app/views.h"
#include "app/window_state.h"
#include "lines/game_selection.h"
#include "lines/line_catalogue.h"
#include "lines/line_selection.h"
#include "lines/line_table.h"
#include "net/route_list.h"
#include "platform/scheduler.h"

namespace tarvo {

// The timers of the main window, all created stopped.
enum class MainTimer {
  mainshow,
  Timer1,
  Timer2,
  dialupstatus,
  dialupcheck,
  rast12,
  autodialstatus,
  autochangeline,
  onechangetime,
  statuscheck,
  vercheck,
  datecheck,
  kCount
};

struct MainTimerSpec {
  MainTimer id;
  const char* name;
  int intervalMs;
};

inline constexpr std::array<MainTimerSpec, static_cast<std::size_t>(MainTimer::kCount)> kMainTimers{
    {
        {MainTimer::mainshow, "mainshow", 100},
        {MainTimer::Timer1, "Timer1", 2000},
        {MainTimer::Timer2, "Timer2", 1000},
        {MainTimer::dialupstatus, "dialupstatus", 1000},
        {MainTimer::dialupcheck, "dialupcheck", 17000},
        {MainTimer::rast12, "rast12", 4000},
        {MainTimer::autodialstatus, "autodialstatus", 20000},
        {MainTimer::autochangeline, "autochangeline", 30000},
        {MainTimer::onechangetime, "onechangetime", 15000},
        {MainTimer::statuscheck, "statuscheck", 218000},
        {MainTimer::vercheck, "vercheck", 15000},
        {MainTimer::datecheck, "datecheck", 900000},
    }};

// What the main window asks of its window beyond MainView.
class MainWindowView : public MainView {
 public:
  // Shows the game dialog modally; returns when it has closed.
  virtual void RunGameDialog(GameDialogController& dialog) = 0;
};

// Operations of other parts that the main window's controls start. An operation left empty does
// nothing.
struct MainOperations {
  std::function<void()> connect;          // btn_connClick: the connect sequence
  std::function<void()> disconnect;       // btn_disconnClick: the disconnect sequence
  std::function<void()> batchSpeedTest;   // btn_speedClick: start or pause the batch test
  std::function<void()> singleSpeedTest;  // cesuClick: the single test of the selected line
  std::function<void()> settingsDialog;   // the advanced settings dialog
  std::function<void()> registerDialog;   // account registration
  std::function<void()> topUpDialog;      // prepaid-card top-up
  std::function<void()> passwordDialog;   // password change
  std::function<void()> changeLine;       // onechangelineClick: the one-key IP change
  // Pings the area's lines and connects to the fastest of them.
  std::function<void()> connectToFastestLine;
  std::function<void()> deriveCheckKeys;  // the second-stage key derivation of the login
  std::function<void()> readLocalDns;     // getlocaldns: the current DNS servers
  std::function<bool()> closeQuery;       // may the window close now (true when empty)
  std::function<void()> shutdown;         // the work when the window closes
  std::function<void(const std::string& url)> openUrl;  // the default browser
  LinkClientAddress linkClientAddress;  // client address of the VPN link, when there is one
};

class MainWindowController {
 public:
  static constexpr int kClientWidth = 797;
  static constexpr int kClientHeight = 533;

  // `routerlist` is the game route list of the route steps: LoadGameRoutes fills it.
  MainWindowController(AppContext& app, MainWindowView& view, Tmyrouters& routerlist,
                       MainOperations operations = {});
  MainWindowController(const MainWindowController&) = delete;
  MainWindowController& operator=(const MainWindowController&) = delete;

  WindowState<MainControl>& state() { return state_; }
  const WindowState<MainControl>& state() const { return state_; }
  Session& session() { return app_.session; }
  MainWindowView& view() { return view_; }
  LineTable& table() { return table_; }
  LineSelection& selection() { return selection_; }
  GameSelection& games() { return games_; }
  MainOperations& operations() { return operations_; }
  Tmyrouters& routerlist() { return routerlist_; }

  Timer& timer(MainTimer id) { return *timers_[Index(id)]; }
  // The handler of a timer owned by another part (an empty one: the timer does nothing).
  void SetTimerHandler(MainTimer id, std::function<void()> handler) {
    handlers_[Index(id)] = std::move(handler);
  }

  // --- Start-up ---
  // Sets every text of the window for an interface language (also the texts before any choice):
  // at creation, and from the login window's language list.
  void ApplyLanguage(int langMode);
  // The login's list step, right after a login was accepted: the line list and, when offered,
  // the route list, whose route sets then fill `routetype` with its first item selected.
  void DownloadListsAfterLogin(const std::string& userName);
  // After a successful login: caption and tray icon.
  void FormCreate();
  // Every show of the window; the first one schedules the start-up work.
  void FormShow();
  void mainshowTimer();

  // --- For the connection engine ---
  // The route mode of the next connection.
  RouteMode CurrentRouteMode() const { return games_.CurrentRouteMode(); }
  // Fills routerlist from route set `name`.
  void LoadGameRoutes(const std::string& name);
  // The values the close stores: area, line, tab, route set (decimal, "-1" none) and the game
  // labels, by value name.
  std::vector<std::pair<std::string, std::string>> SelectionValues() const;

  // --- Handlers ---
  void AreaTxt2Select(int index);
  void IPAddrTxtSelect(int index);
  void linenametxtEdit(const std::string& text);
  void linenamesearchClick() { selection_.linenamesearchClick(); }
  void linenametxtKeyPress(char key);
  void IPAddrTxtKeyPress(char key);
  void FormKeyPress(char key);

  void vt1FocusRow(std::optional<std::size_t> row);
  void vt1Click() { selection_.vt1Click(); }
  void vt1DblClick() { selection_.vt1Click(); }
  void vt1HeaderClick(int column) { table_.HeaderClick(column); }
  void vt1KeyPress(char key);

  void btn_connClick() { Run(operations_.connect); }
  void btn_disconnClick() { Run(operations_.disconnect); }
  void btn_speedClick() { Run(operations_.batchSpeedTest); }
  void cesuClick() { Run(operations_.singleSpeedTest); }
  void rb_pptpClick();
  void rb_lp2pClick();

  void addgameClick();
  void sPageControl1Change(int tab) { games_.sPageControl1Change(tab); }

  // Main menu.
  void N11Click() { Run(operations_.registerDialog); }
  void N3Click() { Run(operations_.topUpDialog); }
  void N4Click() { Run(operations_.passwordDialog); }
  void V1Click() { OpenPage(app_.session.TutorialUrl); }
  void A1Click() { OpenPage(app_.session.FaqUrl); }
  void N12Click() { OpenPage(app_.session.NoticeUrl); }
  void N13Click() { OpenPage(app_.session.NewsUrl); }
  void N1Click();
  void N14Click();
  void N15Click() { Run(operations_.settingsDialog); }
  void onechangelineClick() { Run(operations_.changeLine); }
  // "连接最快线路" of the main menu and of the tray menu.
  void ConnectToFastestLineClick() { Run(operations_.connectToFastestLine); }

  // Tray icon and its menu.
  void RzTrayIcon1LeftClick() { view_.RestoreFromTray(); }
  void N9Click() { view_.RestoreFromTray(); }
  void N7Click();
  void N5Click() { btn_connClick(); }
  void N6Click() { btn_disconnClick(); }
  void N16Click() { Run(operations_.settingsDialog); }
  void N8Click() { N1Click(); }

  // Line table menu.
  void N17Click() { cesuClick(); }
  void N18Click() { btn_connClick(); }
  void N19Click();

  // Closing.
  bool FormCloseQuery() { return !operations_.closeQuery || operations_.closeQuery(); }
  void FormClose() { Run(operations_.shutdown); }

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
  Tmyrouters& routerlist_;
  std::array<std::unique_ptr<Timer>, kMainTimers.size()> timers_;
  std::array<std::function<void()>, kMainTimers.size()> handlers_;
  bool routeSetsLoaded_ = false;
  bool shown_ = false;
};

}  // namespace tarvo
