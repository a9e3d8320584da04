/*
 * Keeps the main window's state and reacts to its events. The constructor builds the timers, whose
 * ticks call handlers that can be replaced, and sets the window's starting captions, visibility
 * and checks in the chosen language. Showing the window wakes the timers that rest while it is
 * hidden. On the first show only, it starts a startup timer whose tick restores the saved
 * selection and runs the start-up steps, each guarded by Tolerate. The other methods turn key
 * presses, menu items and radio clicks into changes to the state or the selection, or into calls
 * through the view and the service client.
 */
#include "app/main_window_controller.h"

#include <exception>

#include "lines/stored_selection.h"
#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "service_client/service_client.h"

namespace tarvo {

namespace {

// The character code of the Enter key, as the key-press handlers receive it.
constexpr char kEnter = 13;

// A text of the window in its three forms: before any language was chosen, simplified Chinese
// (traditional Chinese is converted from it), English.
struct WindowText {
  MainControl control;
  const char* before;
  const char* simplified;
  const char* english;
};

// ApplyLanguage sets each listed control's caption from this table; controls not listed keep the
// captions set elsewhere.
constexpr WindowText kWindowTexts[] = {
    {MainControl::areaListLabel, "地区：", "地区:", "Area:"},
    {MainControl::lineListLabel, "线路：", "线路:", "Line:"},
    {MainControl::modeLabel, "模式：", "模式:", "Mode:"},
    {MainControl::gameNameLabel, "游戏名称：", "游戏名称:", "GameName:"},
    {MainControl::gameAreaLabel, "线路区域：", "线路区域:", "LineArea:"},
    {MainControl::gameZoneLabel, "游戏区服：", "游戏区服:", "GameClass:"},
    {MainControl::chooseGameButton, "选择游戏", "选择游戏", "SelectGame"},
    {MainControl::gameNameValue, "请选择游戏", "请选择游戏", "please select game"},
    {MainControl::gameSpeedTab, "游戏加速", "游戏加速", "GameSpeed"},
    {MainControl::appsTab, "综合应用", "综合应用", "TotalApp"},
    {MainControl::pptpModeRadio, "模式一", "模式一", "Mode1"},
    {MainControl::l2tpModeRadio, "模式二", "模式二", "Mode2"},
    {MainControl::modeThreeRadio, "模式三", "模式三", "Mode3"},
    {MainControl::modeFourRadio, "模式四", "模式四", "Mode4"},
    {MainControl::encryptionCheck, "增强加密", "增强加密", "128bit Encryption"},
    {MainControl::batchTestButton, "批量测速", "批量测速", "Bat Speed"},
    {MainControl::singleTestButton, "单个测速", "单个测速", "Speed test"},
    {MainControl::linkStatusLabel, "未连接", "未连接", "Disconnected"},
    {MainControl::linkProtocolLabel, "连接方式:自动", "连接方式: 自动", "Mode: auto"},
    {MainControl::lineNameColumn, "线路名称", "线路名称", "Line name"},
    {MainControl::delayColumn, "延时(ms)", "延时(ms)", "Delay(ms)"},
    {MainControl::onlineRateColumn, "在线率", "在线率", "Online rate"},
    {MainControl::modeTwoColumn, "模式二", "模式二", "Mode2"},
    {MainControl::lossColumn, "丢包率", "丢包率", "Loss"},
    {MainControl::accountMenu, "帐户管理", "用户管理", "User Management"},
    {MainControl::registerItem, "注册用户", "帐户注册", "Register"},
    {MainControl::topUpItem, "充值续费", "帐户充值", "Top Up"},
    {MainControl::passwordItem, "修改密码", "修改密码", "Update Password"},
    {MainControl::helpMenu, "使用帮助", "使用帮助", "Help"},
    {MainControl::tutorialItem, "使用教程", "使用教程", "Tutorial"},
    {MainControl::faqItem, "常见问题", "常见问题", "FAQ"},
    {MainControl::noticeItem, "用户须知", "用户须知", "Readme"},
    {MainControl::newsItem, "新闻公告", "新闻公告", "News"},
    {MainControl::aboutItem, "关于", "关于", "About"},
    {MainControl::trayAboutItem, "关于", "关于", "About"},
    {MainControl::linesMenu, "刷新线路", "刷新线路", "Refresh line"},
    {MainControl::refreshLinesItem, "刷新线路", "刷新线路", "Refresh line"},
    {MainControl::settingsItem, "高级设置", "高级设置", "Advanced settings"},
    {MainControl::traySettingsItem, "高级设置", "高级设置", "Advanced settings"},
    {MainControl::connectFastestLineItem, "连接最快线路", "连接最快线路",
     "Connect to the fastest line"},
    {MainControl::trayConnectFastestLineItem, "连接最快线路", "连接最快线路",
     "Connect to the fastest line"},
    {MainControl::lineTestItem, "单个测速", "单个测速", "Speed test"},
    {MainControl::lineConnectItem, "启用连接", "启动加速", "Connect"},
    {MainControl::copyLineNameItem, "复制线路名称", "复制线路名称", "copy line name"},
    {MainControl::trayShowItem, "显示主界面", "显示主界面", "Show Main Window"},
    {MainControl::trayExitItem, "退出", "退出", "Exit"},
    {MainControl::connectButton, "启动加速", "启动加速", "Connect"},
    {MainControl::disconnectButton, "停止加速", "停止加速", "Disconnect"},
    {MainControl::lineSearchButton, "搜索", "搜索", "Search"},
};

// Captions that exist in Chinese only: items that are never shown.
constexpr std::pair<MainControl, const char*> kHiddenCaptions[] = {
    {MainControl::loginQueryItem, "登录查询"}, {MainControl::forceL2tpItem, "L2TP强制生效"},
    {MainControl::changeIpItem, "一键换IP"},   {MainControl::trayConnectItem, "连接"},
    {MainControl::trayDisconnectItem, "断开"}, {MainControl::l2tpConnectButton, "l2tp"},
};

// Hidden once in SetInitialState; nothing in this file shows them again.
constexpr MainControl kNeverShown[] = {
    MainControl::loginQueryItem,   MainControl::helpMenu,          MainControl::forceL2tpItem,
    MainControl::changeIpItem,     MainControl::trayConnectItem,   MainControl::trayDisconnectItem,
    MainControl::routeSetList,     MainControl::gameChoiceList,    MainControl::areaText,
    MainControl::infoLabel,        MainControl::l2tpConnectButton, MainControl::encryptionCheck,
    MainControl::statusBarMessage, MainControl::statusBarTraffic,
};

// Any langMode other than the three named ones, including one never set, falls through to the
// "before" form.
std::string TextFor(const WindowText& text, int langMode) {
  switch (langMode) {
    case kLangSimplified:
      return text.simplified;
    case kLangEnglish:
      return text.english;
    case kLangTraditional:
      return ChineseText(kLangTraditional, text.simplified);
    default:
      return text.before;
  }
}

// Runs one step of the start-up work; its failure ends that step only.
template <typename Step>
void Tolerate(Step&& step) {
  // Only std::exception and its subclasses are swallowed; any other thrown type still reaches the
  // caller.
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

// CreateTimers runs before SetInitialState; the startup timer is started later, by OnShow.
MainWindowController::MainWindowController(AppContext& app, MainWindowView& view,
                                           GameRoutes& gameRoutes, MainOperations operations)
    : app_(app),
      view_(view),
      operations_(std::move(operations)),
      table_(app.platform.scheduler),
      selection_(app.session, state_, table_, *app.platform.settings, view,
                 app.deployment.scramble),
      games_(app.session, state_, *app.platform.settings),
      gameRoutes_(gameRoutes) {
  CreateTimers();
  SetInitialState();
}

void MainWindowController::CreateTimers() {
  // The startup handler is stored before the timers exist; other handlers are installed through
  // SetTimerHandler.
  handlers_[Index(MainTimer::startup)] = [this] { RunStartupWork(); };
  Scheduler& scheduler = *app_.platform.scheduler;
  for (const MainTimerEntry& entry : kMainTimers) {
    std::size_t index = Index(entry.id);
    // The tick looks up handlers_ each time it fires, so a handler installed or cleared later
    // takes effect without recreating the timer, and an empty handler makes the tick do nothing.
    auto tick = [this, index] {
      if (handlers_[index]) handlers_[index]();
    };
    // Only tableResort is created as a RestingTimer, and the static_casts in TableResort and
    // Ticking rely on that.
    if (entry.id == MainTimer::tableResort)
      timers_[index] =
          std::make_unique<RestingTimer>(scheduler, entry.name, entry.intervalMs, tick);
    else
      timers_[index] = scheduler.CreateTimer(entry.name, entry.intervalMs, tick);
  }
  // The resort timer rests and wakes with the window from the start, with no RestWhileHidden call
  // needed.
  restingTimers_.push_back(&TableResort());
}

RestingTimer& MainWindowController::TableResort() {
  return static_cast<RestingTimer&>(*timers_[Index(MainTimer::tableResort)]);
}

// For tableResort the answer comes from the RestingTimer's own Ticking; for every other timer it
// comes from Running.
bool MainWindowController::Ticking(MainTimer id) const {
  if (id == MainTimer::tableResort)
    return static_cast<const RestingTimer&>(*timers_[Index(id)]).Ticking();
  return timers_[Index(id)]->Running();
}

// A null `checks` clears both handlers, so their timers tick to no effect. Otherwise `checks` must
// stay alive for as long as the handlers are set.
void MainWindowController::UseAccountChecks(AccountChecks* checks) {
  if (!checks) {
    SetTimerHandler(MainTimer::versionCheck, {});
    SetTimerHandler(MainTimer::expiryCheck, {});
    return;
  }
  SetTimerHandler(MainTimer::versionCheck, [this, checks] {
    // When CheckVersion returns false, the version-check timer is stopped; nothing in this file
    // restarts it.
    if (!checks->CheckVersion()) timer(MainTimer::versionCheck).Stop();
  });
  SetTimerHandler(MainTimer::expiryCheck, [checks] { checks->CheckExpiry(); });
}

// A timer registered while the window is hidden rests at once, rather than waiting for the next
// OnHide.
void MainWindowController::RestWhileHidden(RestingTimer& timer) {
  restingTimers_.push_back(&timer);
  if (hidden_) timer.Rest();
}

void MainWindowController::StopRestingWhileHidden(RestingTimer& timer) {
  // Removes every registration of the timer, without waking it.
  std::erase(restingTimers_, &timer);
}

void MainWindowController::SetInitialState() {
  state_.SetCaption(MainControl::window, ApplicationTitle(app_.session.language));
  // The tray icon stays disabled until OnCreate enables it with the window caption as its hint.
  state_.SetEnabled(MainControl::trayIcon, false);
  for (const auto& [control, caption] : kHiddenCaptions) state_.SetCaption(control, caption);
  for (MainControl control : kNeverShown) state_.SetVisible(control, false);
  // Starts the route-set list with one Chinese all-games item. ApplyLanguage below replaces it
  // with the language's own text, because no route sets are loaded yet.
  state_.SetItems(MainControl::routeSetList, {std::string(kAllGamesChinese)});
  state_.SetItemIndex(MainControl::routeSetList, 0);
  // Two empty tab items hold the places that ApplyLanguage fills from the tab captions.
  state_.SetItems(MainControl::gameTabs, {"", ""});
  state_.SetItemIndex(MainControl::gameTabs, kGameSpeedTab);
  // PPTP is the starting mode; modes three and four cannot be chosen, and disconnect starts
  // disabled.
  state_.SetChecked(MainControl::pptpModeRadio, true);
  state_.SetEnabled(MainControl::modeThreeRadio, false);
  state_.SetEnabled(MainControl::modeFourRadio, false);
  state_.SetEnabled(MainControl::disconnectButton, false);
  ApplyLanguage(app_.session.language);
}

void MainWindowController::ApplyLanguage(int langMode) {
  state_.SetCaption(MainControl::window, ApplicationTitle(langMode));
  for (const WindowText& text : kWindowTexts)
    state_.SetCaption(text.control, TextFor(text, langMode));

  // The tab index is saved before the items are rebuilt and put back afterwards, so a language
  // change keeps the active tab.
  int tab = state_.ItemIndex(MainControl::gameTabs);
  state_.SetItems(MainControl::gameTabs, {state_.Caption(MainControl::gameSpeedTab),
                                          state_.Caption(MainControl::appsTab)});
  state_.SetItemIndex(MainControl::gameTabs, tab);

  // The single all-games item the list is created with speaks the interface language; route
  // sets from the service are shown as they came.
  if (!routeSetsLoaded_) {
    // The route-set choice is kept across the rebuild in the same way.
    int index = state_.ItemIndex(MainControl::routeSetList);
    state_.SetItems(MainControl::routeSetList, {AllGamesText(langMode)});
    state_.SetItemIndex(MainControl::routeSetList, index);
  }
}

void MainWindowController::DownloadListsAfterLogin(const std::string& userName) {
  // Any std::exception from the client or the download is dropped, leaving the lists as they were.
  Tolerate([&] {
    ServiceClient client(*app_.platform.http, app_.session, app_.deployment);
    std::optional<std::vector<std::string>> routeSets =
        ::tarvo::DownloadListsAfterLogin(client, userName);
    // When the service offers no game routes, the downloaded route sets are ignored.
    if (!app_.session.service.gameRoutesOffered) return;
    if (routeSets) {
      // Setting routeSetsLoaded_ stops ApplyLanguage from overwriting the service's route sets
      // with the all-games text.
      routeSetsLoaded_ = true;
      games_.SetRouteSets(std::move(*routeSets));
    } else {
      // When no route sets came back, the all-games choice is selected instead.
      games_.SelectAllGames();
    }
  });
}

void MainWindowController::OnCreate() {
  state_.SetCaption(MainControl::window, ApplicationTitle(app_.session.language));
  // The tray hint copies the window caption as it stands at this moment.
  state_.SetCaption(MainControl::trayIcon, state_.Caption(MainControl::window));
  state_.SetEnabled(MainControl::trayIcon, true);
}

void MainWindowController::OnShow() {
  // Only a change from hidden to shown wakes the resting timers; repeated OnShow calls do not.
  if (hidden_) {
    hidden_ = false;
    for (RestingTimer* timer : restingTimers_) timer->Wake();  // what changed shows now
  }
  if (shown_) return;  // restoring from the tray does not repeat the start-up work
  shown_ = true;
  // Setting firstShow to Due tells RunStartupWork to do the once-only steps; the work itself runs
  // on the startup timer's tick, not inside OnShow.
  app_.session.lines.firstShow = FirstShow::Due;
  timer(MainTimer::startup).Start();
}

void MainWindowController::OnHide() {
  hidden_ = true;
  for (RestingTimer* timer : restingTimers_) timer->Rest();
}

void MainWindowController::ShowGameControls() {
  bool offered = app_.session.service.gameRoutesOffered;
  state_.SetVisible(MainControl::gameNameLabel, offered);
  state_.SetVisible(MainControl::gameTabs, offered);
}

void MainWindowController::NavigatePages() {
  const std::string& host = app_.session.service.host;
  state_.SetCaption(MainControl::bannerPage, ServiceClient::Url(host, endpoints::kMainBannerPage));
  state_.SetCaption(MainControl::newsPage, ServiceClient::Url(host, endpoints::kNewsPage));
  state_.SetCaption(MainControl::appPage, ServiceClient::Url(host, endpoints::kAppPage));
}

void MainWindowController::RunStartupWork() {
  // Stopped first, so the work runs once for each start of the timer.
  timer(MainTimer::startup).Stop();
  Session& session = app_.session;
  // Each Tolerate step fails on its own, so a failed restore still lets the check-key and
  // local-DNS steps run. ShowGameControls and ShowCurrentLineLabel are not guarded.
  if (session.lines.firstShow == FirstShow::Due) {
    Tolerate([&] { selection_.RestoreAtFirstShow(); });
    Tolerate([&] { Run(operations_.deriveCheckKeys); });
    ShowGameControls();
    selection_.ShowCurrentLineLabel();
    Tolerate([&] { Run(operations_.readLocalDns); });
  }
  Tolerate([&] { NavigatePages(); });
  // RestoreAtStartUp is not guarded; if it throws, firstShow stays Due.
  games_.RestoreAtStartUp();
  session.lines.firstShow = FirstShow::Done;
}

void MainWindowController::LoadGameRoutes(const std::string& name) {
  ::tarvo::LoadGameRoutes(app_.session.catalogue.routeList, name, app_.session.language,
                          operations_.linkClientAddress, gameRoutes_);
}

std::vector<std::pair<std::string, std::string>> MainWindowController::SelectionValues() const {
  using namespace stored_selection;
  // Indices are stored as decimal text, so an area index of 2 becomes "2"; the game values are
  // stored as their captions.
  auto index = [&](MainControl control) { return std::to_string(state_.ItemIndex(control)); };
  return {
      {kAreaIndex, index(MainControl::areaList)},
      {kLineIndex, index(MainControl::lineList)},
      {kActiveTab, index(MainControl::gameTabs)},
      {kRouteType, index(MainControl::routeSetList)},
      {kGameArea, state_.Caption(MainControl::gameAreaValue)},
      {kGameName, state_.Caption(MainControl::gameNameValue)},
      {kGameZone, state_.Caption(MainControl::gameZoneValue)},
  };
}

void MainWindowController::SelectArea(int index) {
  state_.SetItemIndex(MainControl::areaList, index);
  // Choosing an area refills the line list, while SelectLine refills nothing.
  selection_.FillLinesOfArea();
}

void MainWindowController::SelectLine(int index) {
  state_.SetItemIndex(MainControl::lineList, index);
}

void MainWindowController::EditLineSearch(const std::string& text) {
  state_.SetText(MainControl::lineSearchText, text);
}

void MainWindowController::LineSearchKeyPress(char key) {
  // Enter in the search box runs a search; Enter in the line list, the window or the table
  // connects instead.
  if (key == kEnter) selection_.SearchLines();
}

void MainWindowController::LineListKeyPress(char key) {
  if (key == kEnter) ConnectChosenLine();
}

void MainWindowController::OnKeyPress(char key) {
  if (key == kEnter) ConnectChosenLine();
}

void MainWindowController::TableKeyPress(char key) {
  if (key == kEnter) ConnectChosenLine();
}

void MainWindowController::FocusTableRow(std::optional<std::size_t> row) {
  // An empty optional clears the table's focus.
  table_.SetFocused(row ? table_.Row(*row) : nullptr);
}

void MainWindowController::ChoosePptp() {
  state_.SetChecked(MainControl::pptpModeRadio, true);
  // Both radios are set explicitly, and the protocol label follows in English or Chinese depending
  // on the language.
  state_.SetChecked(MainControl::l2tpModeRadio, false);
  state_.SetCaption(MainControl::linkProtocolLabel,
                    PickText(app_.session.language, "Mode: Auto", "连接方式:自动"));
}

void MainWindowController::ChooseL2tp() {
  state_.SetChecked(MainControl::l2tpModeRadio, true);
  state_.SetChecked(MainControl::pptpModeRadio, false);
  state_.SetCaption(MainControl::linkProtocolLabel,
                    PickText(app_.session.language, "Mode: L2TP", "连接方式:模式二"));
}

void MainWindowController::ChooseGame() {
  // The dialog controller lives only while the view runs the dialog.
  GameDialogController dialog(app_.session, games_);
  view_.RunGameDialog(dialog);
}

void MainWindowController::OpenPage(const std::string& url) {
  // Does nothing when no openUrl operation was given.
  if (operations_.openUrl) operations_.openUrl(url);
}

std::string MainWindowController::AboutText() const {
  int lang = app_.session.language;
  return ApplicationTitle(lang) + "\n\n" +
         PickText(lang, "The client of the Tarvo game accelerator service.",
                  "塔沃网络游戏加速服务客户端。");
}

void MainWindowController::ShowAbout() {
  view_.ShowMessage(MessageIcon::Information, AboutText());
}

void MainWindowController::RefreshLines() {
  // The view is repainted before the result is checked. On failure the old line list stays and
  // only a message is shown; on success the session's list is replaced before the selection is
  // restored onto it.
  ServiceClient client(*app_.platform.http, app_.session, app_.deployment);
  std::optional<IniDocument> refreshed = DownloadRefreshedLineList(client);
  view_.Repaint();
  if (!refreshed) {
    view_.ShowMessage(MessageIcon::None, RefreshFailedMessage(app_.session.language));
    return;
  }
  app_.session.catalogue.lineList = std::move(*refreshed);
  selection_.RestoreAfterRefresh();
}

void MainWindowController::ExitFromTray() {
  // A live link is disconnected before the window closes.
  if (app_.session.link.connected) DisconnectLink();
  view_.Close();
}

void MainWindowController::CopyLineName() {
  // Copies the line list's current text, which may be empty.
  view_.CopyToClipboard(state_.Text(MainControl::lineList));
}

}  // namespace tarvo
