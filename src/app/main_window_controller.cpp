#include "app/main_window_controller.h"

#include <exception>

#include "app/endpoints.h"
#include "app/service_client.h"
#include "app/texts.h"
#include "lines/stored_selection.h"

namespace tarvo {

namespace {

constexpr char kEnter = 13;

// A text of the window in its three forms: before any language was chosen, simplified Chinese
// (traditional Chinese is converted from it), English.
struct WindowText {
  MainControl control;
  const char* before;
  const char* simplified;
  const char* english;
};

constexpr WindowText kWindowTexts[] = {
    {MainControl::sLabel2, "地区：", "地区:", "Area:"},
    {MainControl::sLabel3, "线路：", "线路:", "Line:"},
    {MainControl::sLabel4, "模式：", "模式:", "Mode:"},
    {MainControl::sLabel5, "游戏名称：", "游戏名称:", "GameName:"},
    {MainControl::sLabel6, "线路区域：", "线路区域:", "LineArea:"},
    {MainControl::sLabel7, "游戏区服：", "游戏区服:", "GameClass:"},
    {MainControl::addgame, "选择游戏", "选择游戏", "SelectGame"},
    {MainControl::gamenameinfo, "请选择游戏", "请选择游戏", "please select game"},
    {MainControl::sTabSheet1, "游戏加速", "游戏加速", "GameSpeed"},
    {MainControl::sTabSheet2, "综合应用", "综合应用", "TotalApp"},
    {MainControl::rb_pptp, "模式一", "模式一", "Mode1"},
    {MainControl::rb_lp2p, "模式二", "模式二", "Mode2"},
    {MainControl::rb_mod3, "模式三", "模式三", "Mode3"},
    {MainControl::rb_mod4, "模式四", "模式四", "Mode4"},
    {MainControl::sCheckBox1, "增强加密", "增强加密", "128bit Encryption"},
    {MainControl::btn_speed, "批量测速", "批量测速", "Bat Speed"},
    {MainControl::cesu, "单个测速", "单个测速", "Speed test"},
    {MainControl::statuslabel, "未连接", "未连接", "Disconnected"},
    {MainControl::protocollabel, "连接方式:自动", "连接方式: 自动", "Mode: auto"},
    {MainControl::vt1Column0, "线路名称", "线路名称", "Line name"},
    {MainControl::vt1Column1, "延时(ms)", "延时(ms)", "Delay(ms)"},
    {MainControl::vt1Column2, "在线率", "在线率", "Online rate"},
    {MainControl::vt1Column3, "模式二", "模式二", "Mode2"},
    {MainControl::lossColumn, "丢包率", "丢包率", "Loss"},
    {MainControl::N2, "帐户管理", "用户管理", "User Management"},
    {MainControl::N11, "注册用户", "帐户注册", "Register"},
    {MainControl::N3, "充值续费", "帐户充值", "Top Up"},
    {MainControl::N4, "修改密码", "修改密码", "Update Password"},
    {MainControl::H1, "使用帮助", "使用帮助", "Help"},
    {MainControl::V1, "使用教程", "使用教程", "Tutorial"},
    {MainControl::A1, "常见问题", "常见问题", "FAQ"},
    {MainControl::N12, "用户须知", "用户须知", "Readme"},
    {MainControl::N13, "新闻公告", "新闻公告", "News"},
    {MainControl::N1, "关于", "关于", "About"},
    {MainControl::N8, "关于", "关于", "About"},
    {MainControl::O1, "刷新线路", "刷新线路", "Refresh line"},
    {MainControl::N14, "刷新线路", "刷新线路", "Refresh line"},
    {MainControl::N15, "高级设置", "高级设置", "Advanced settings"},
    {MainControl::N16, "高级设置", "高级设置", "Advanced settings"},
    {MainControl::connectFastestLineItem, "连接最快线路", "连接最快线路",
     "Connect to the fastest line"},
    {MainControl::trayConnectFastestLineItem, "连接最快线路", "连接最快线路",
     "Connect to the fastest line"},
    {MainControl::N17, "单个测速", "单个测速", "Speed test"},
    {MainControl::N18, "启用连接", "启动加速", "Connect"},
    {MainControl::N19, "复制线路名称", "复制线路名称", "copy line name"},
    {MainControl::N9, "显示主界面", "显示主界面", "Show Main Window"},
    {MainControl::N7, "退出", "退出", "Exit"},
    {MainControl::btn_conn, "启动加速", "启动加速", "Connect"},
    {MainControl::btn_disconn, "停止加速", "停止加速", "Disconnect"},
    {MainControl::linenamesearch, "搜索", "搜索", "Search"},
};

// Captions that exist in Chinese only: items that are never shown.
constexpr std::pair<MainControl, const char*> kHiddenCaptions[] = {
    {MainControl::N10, "登录查询"},
    {MainControl::L2TPQ1, "L2TP强制生效"},
    {MainControl::onechangeline, "一键换IP"},
    {MainControl::N5, "连接"},
    {MainControl::N6, "断开"},
    {MainControl::btn_conn2, "l2tp"},
};

constexpr MainControl kNeverShown[] = {
    MainControl::N10,
    MainControl::H1,
    MainControl::L2TPQ1,
    MainControl::onechangeline,
    MainControl::N5,
    MainControl::N6,
    MainControl::routetype,
    MainControl::com_game,
    MainControl::AreaTxt,
    MainControl::lbl_info,
    MainControl::btn_conn2,
    MainControl::sCheckBox1,
    MainControl::StatusBar1Panel0,
    MainControl::StatusBar1Panel1,
};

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
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

MainWindowController::MainWindowController(AppContext& app, MainWindowView& view,
                                           Tmyrouters& routerlist, MainOperations operations)
    : app_(app),
      view_(view),
      operations_(std::move(operations)),
      table_(app.platform.scheduler),
      selection_(app.session, state_, table_, *app.platform.settings, view,
                 app.deployment.scramble),
      games_(app.session, state_, *app.platform.settings),
      routerlist_(routerlist) {
  CreateTimers();
  SetInitialState();
}

void MainWindowController::CreateTimers() {
  handlers_[Index(MainTimer::mainshow)] = [this] { mainshowTimer(); };
  for (const MainTimerSpec& spec : kMainTimers) {
    std::size_t index = Index(spec.id);
    timers_[index] =
        app_.platform.scheduler->CreateTimer(spec.name, spec.intervalMs, [this, index] {
          if (handlers_[index]) handlers_[index]();
        });
  }
}

void MainWindowController::SetInitialState() {
  state_.SetCaption(MainControl::frmmain, ApplicationTitle(app_.session.LangMode));
  state_.SetEnabled(MainControl::RzTrayIcon1, false);
  for (const auto& [control, caption] : kHiddenCaptions) state_.SetCaption(control, caption);
  for (MainControl control : kNeverShown) state_.SetVisible(control, false);
  state_.SetItems(MainControl::routetype, {std::string(kAllGamesChinese)});
  state_.SetItemIndex(MainControl::routetype, 0);
  state_.SetItems(MainControl::sPageControl1, {"", ""});
  state_.SetItemIndex(MainControl::sPageControl1, kGameSpeedTab);
  state_.SetChecked(MainControl::rb_pptp, true);
  state_.SetEnabled(MainControl::rb_mod3, false);
  state_.SetEnabled(MainControl::rb_mod4, false);
  state_.SetEnabled(MainControl::btn_disconn, false);
  ApplyLanguage(app_.session.LangMode);
}

void MainWindowController::ApplyLanguage(int langMode) {
  state_.SetCaption(MainControl::frmmain, ApplicationTitle(langMode));
  for (const WindowText& text : kWindowTexts)
    state_.SetCaption(text.control, TextFor(text, langMode));

  int tab = state_.ItemIndex(MainControl::sPageControl1);
  state_.SetItems(MainControl::sPageControl1, {state_.Caption(MainControl::sTabSheet1),
                                               state_.Caption(MainControl::sTabSheet2)});
  state_.SetItemIndex(MainControl::sPageControl1, tab);

  // The single all-games item the list is created with speaks the interface language; route
  // sets from the service are shown as they came.
  if (!routeSetsLoaded_) {
    int index = state_.ItemIndex(MainControl::routetype);
    state_.SetItems(MainControl::routetype, {AllGamesText(langMode)});
    state_.SetItemIndex(MainControl::routetype, index);
  }
}

void MainWindowController::DownloadListsAfterLogin(const std::string& userName) {
  Tolerate([&] {
    ServiceClient client(*app_.platform.http, app_.session, app_.deployment);
    std::optional<std::vector<std::string>> routeSets =
        ::tarvo::DownloadListsAfterLogin(client, userName);
    if (app_.session.GameRoutesFlag != "2") return;
    if (routeSets) {
      routeSetsLoaded_ = true;
      games_.SetRouteSets(std::move(*routeSets));
    } else {
      games_.SelectAllGames();
    }
  });
}

void MainWindowController::FormCreate() {
  state_.SetCaption(MainControl::frmmain, ApplicationTitle(app_.session.LangMode));
  state_.SetCaption(MainControl::RzTrayIcon1, state_.Caption(MainControl::frmmain));
  state_.SetEnabled(MainControl::RzTrayIcon1, true);
}

void MainWindowController::FormShow() {
  if (shown_) return;  // restoring from the tray does not repeat the start-up work
  shown_ = true;
  app_.session.MainShowPending = "2";
  timer(MainTimer::mainshow).Start();
}

void MainWindowController::ShowGameControls() {
  bool offered = app_.session.GameRoutesFlag == "2";
  state_.SetVisible(MainControl::sLabel5, offered);
  state_.SetVisible(MainControl::sPageControl1, offered);
}

void MainWindowController::NavigatePages() {
  const std::string& host = app_.session.ServerHost;
  state_.SetCaption(MainControl::web1, ServiceClient::Url(host, endpoints::kMainBannerPage));
  state_.SetCaption(MainControl::web2, ServiceClient::Url(host, endpoints::kNewsPage));
  state_.SetCaption(MainControl::web3, ServiceClient::Url(host, endpoints::kAppPage));
}

void MainWindowController::mainshowTimer() {
  timer(MainTimer::mainshow).Stop();
  Session& session = app_.session;
  if (session.MainShowPending == "2") {
    Tolerate([&] { selection_.RestoreAtFirstShow(); });
    Tolerate([&] { Run(operations_.deriveCheckKeys); });
    ShowGameControls();
    selection_.ShowCurrentLineLabel();
    Tolerate([&] { Run(operations_.readLocalDns); });
  }
  Tolerate([&] { NavigatePages(); });
  games_.RestoreAtStartUp();
  session.MainShowPending = "1";
}

void MainWindowController::LoadGameRoutes(const std::string& name) {
  ::tarvo::LoadGameRoutes(app_.session.RouteListIni, name, app_.session.LangMode,
                          operations_.linkClientAddress, routerlist_);
}

std::vector<std::pair<std::string, std::string>> MainWindowController::SelectionValues() const {
  using namespace stored_selection;
  auto index = [&](MainControl control) { return std::to_string(state_.ItemIndex(control)); };
  return {
      {kAreaIndex, index(MainControl::AreaTxt2)},
      {kLineIndex, index(MainControl::IPAddrTxt)},
      {kActiveTab, index(MainControl::sPageControl1)},
      {kRouteType, index(MainControl::routetype)},
      {kGameArea, state_.Caption(MainControl::gameareainfo)},
      {kGameName, state_.Caption(MainControl::gamenameinfo)},
      {kGameZone, state_.Caption(MainControl::gameclassinfo)},
  };
}

void MainWindowController::AreaTxt2Select(int index) {
  state_.SetItemIndex(MainControl::AreaTxt2, index);
  selection_.AreaTxt2Change();
}

void MainWindowController::IPAddrTxtSelect(int index) {
  state_.SetItemIndex(MainControl::IPAddrTxt, index);
}

void MainWindowController::linenametxtEdit(const std::string& text) {
  state_.SetText(MainControl::linenametxt, text);
}

void MainWindowController::linenametxtKeyPress(char key) {
  if (key == kEnter) selection_.linenamesearchClick();
}

void MainWindowController::IPAddrTxtKeyPress(char key) {
  if (key == kEnter) btn_connClick();
}

void MainWindowController::FormKeyPress(char key) {
  if (key == kEnter) btn_connClick();
}

void MainWindowController::vt1KeyPress(char key) {
  if (key == kEnter) btn_connClick();
}

void MainWindowController::vt1FocusRow(std::optional<std::size_t> row) {
  table_.SetFocused(row ? table_.Row(*row) : nullptr);
}

void MainWindowController::rb_pptpClick() {
  state_.SetChecked(MainControl::rb_pptp, true);
  state_.SetChecked(MainControl::rb_lp2p, false);
  state_.SetCaption(MainControl::protocollabel,
                    PickText(app_.session.LangMode, "Mode: Auto", "连接方式:自动"));
}

void MainWindowController::rb_lp2pClick() {
  state_.SetChecked(MainControl::rb_lp2p, true);
  state_.SetChecked(MainControl::rb_pptp, false);
  state_.SetCaption(MainControl::protocollabel,
                    PickText(app_.session.LangMode, "Mode: L2TP", "连接方式:模式二"));
}

void MainWindowController::addgameClick() {
  GameDialogController dialog(app_.session, games_);
  view_.RunGameDialog(dialog);
}

void MainWindowController::OpenPage(const std::string& url) {
  if (operations_.openUrl) operations_.openUrl(url);
}

std::string MainWindowController::AboutText() const {
  int lang = app_.session.LangMode;
  return ApplicationTitle(lang) + "\n\n" +
         PickText(lang, "The client of the Tarvo game accelerator service.",
                  "塔沃网络游戏加速服务客户端。");
}

void MainWindowController::N1Click() {
  view_.ShowMessage(MessageIcon::Information, AboutText());
}

void MainWindowController::N14Click() {
  ServiceClient client(*app_.platform.http, app_.session, app_.deployment);
  std::optional<IniDocument> refreshed = DownloadRefreshedLineList(client);
  view_.Repaint();
  if (!refreshed) {
    view_.ShowMessage(MessageIcon::None, RefreshFailedMessage(app_.session.LangMode));
    return;
  }
  app_.session.LineListIni = std::move(*refreshed);
  selection_.RestoreAfterRefresh();
}

void MainWindowController::N7Click() {
  if (app_.session.VpnConnected) btn_disconnClick();
  view_.Close();
}

void MainWindowController::N19Click() {
  view_.CopyToClipboard(state_.Text(MainControl::IPAddrTxt));
}

}  // namespace tarvo
