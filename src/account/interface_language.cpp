#include "account/interface_language.h"

#include <array>

#include "app/session.h"
#include "app/texts.h"

namespace tarvo {

namespace {

template <typename Control>
struct TextRow {
  Control control;
  const char* beforeChoice;
  const char* simplified;
  const char* english;
};

using LoginRow = TextRow<LoginControl>;
using MainRow = TextRow<MainControl>;

constexpr std::array kLoginRows = {
    LoginRow{LoginControl::sLabel1, "用户名:", "用户名:", "UserName:"},
    LoginRow{LoginControl::sLabel2, "密  码:", "密  码:", "Password:"},
    LoginRow{LoginControl::sLabel3, "语  言:", "语  言:", "Language:"},
    LoginRow{LoginControl::chkpass, "记住密码", "记住密码", "save pass"},
    LoginRow{LoginControl::sButton1, "帐户注册", "帐户注册", "Register"},
    LoginRow{LoginControl::sButton2, "帐户充值", "帐户充值", "Top Up"},
    LoginRow{LoginControl::btn_login, "登  陆", "登  录", "Login"},
    LoginRow{LoginControl::btn_exit, "关  闭", "关  闭", "Cancel"},
    LoginRow{LoginControl::Label3, "", "欢迎使用塔沃加速器（星耀）静态 v19.9",
             "Welcome to use Tarvo Network Game Client v19.9"},
    LoginRow{LoginControl::sGroupBox1, "登陆", "登录", "Login"},
};

constexpr std::array kMainRows = {
    MainRow{MainControl::sLabel2, "地区：", "地区:", "Area:"},
    MainRow{MainControl::sLabel3, "线路：", "线路:", "Line:"},
    MainRow{MainControl::sLabel4, "模式：", "模式:", "Mode:"},
    MainRow{MainControl::sLabel5, "游戏名称：", "游戏名称:", "GameName:"},
    MainRow{MainControl::sLabel6, "线路区域：", "线路区域:", "LineArea:"},
    MainRow{MainControl::sLabel7, "游戏区服：", "游戏区服:", "GameClass:"},
    MainRow{MainControl::addgame, "选择游戏", "选择游戏", "SelectGame"},
    MainRow{MainControl::gamenameinfo, "请选择游戏", "请选择游戏", "please select game"},
    MainRow{MainControl::sTabSheet1, "游戏加速", "游戏加速", "GameSpeed"},
    MainRow{MainControl::sTabSheet2, "综合应用", "综合应用", "TotalApp"},
    MainRow{MainControl::rb_pptp, "模式一", "模式一", "Mode1"},
    MainRow{MainControl::rb_lp2p, "模式二", "模式二", "Mode2"},
    MainRow{MainControl::rb_mod3, "模式三", "模式三", "Mode3"},
    MainRow{MainControl::rb_mod4, "模式四", "模式四", "Mode4"},
    MainRow{MainControl::routetype, "全部游戏", "全部游戏", "global"},
    MainRow{MainControl::sCheckBox1, "增强加密", "增强加密", "128bit Encryption"},
    MainRow{MainControl::btn_speed, "批量测速", "批量测速", "Bat Speed"},
    MainRow{MainControl::cesu, "单个测速", "单个测速", "Speed test"},
    MainRow{MainControl::statuslabel, "未连接", "未连接", "Disconnected"},
    MainRow{MainControl::protocollabel, "连接方式:自动", "连接方式: 自动", "Mode: auto"},
    MainRow{MainControl::vt1Column0, "线路名称", "线路名称", "Line name"},
    MainRow{MainControl::vt1Column1, "延时(ms)", "延时(ms)", "Delay(ms)"},
    MainRow{MainControl::vt1Column2, "在线率", "在线率", "Online rate"},
    MainRow{MainControl::vt1Column3, "模式二", "模式二", "Mode2"},
    MainRow{MainControl::N2, "帐户管理", "用户管理", "User Management"},
    MainRow{MainControl::N11, "注册用户", "帐户注册", "Register"},
    MainRow{MainControl::N3, "充值续费", "帐户充值", "Top Up"},
    MainRow{MainControl::N4, "修改密码", "修改密码", "Update Password"},
    MainRow{MainControl::H1, "使用帮助", "使用帮助", "Help"},
    MainRow{MainControl::V1, "使用教程", "使用教程", "Tutorial"},
    MainRow{MainControl::A1, "常见问题", "常见问题", "FAQ"},
    MainRow{MainControl::N12, "用户须知", "用户须知", "Readme"},
    MainRow{MainControl::N13, "新闻公告", "新闻公告", "News"},
    MainRow{MainControl::N1, "关于", "关于", "About"},
    MainRow{MainControl::N8, "关于", "关于", "About"},
    MainRow{MainControl::O1, "刷新线路", "刷新线路", "Refresh line"},
    MainRow{MainControl::N14, "刷新线路", "刷新线路", "Refresh line"},
    MainRow{MainControl::N15, "高级设置", "高级设置", "Advanced settings"},
    MainRow{MainControl::N16, "高级设置", "高级设置", "Advanced settings"},
    MainRow{MainControl::N17, "单个测速", "单个测速", "Speed test"},
    MainRow{MainControl::N18, "启用连接", "启动加速", "Connect"},
    MainRow{MainControl::N19, "复制线路名称", "复制线路名称", "copy line name"},
    MainRow{MainControl::N9, "显示主界面", "显示主界面", "Show Main Window"},
    MainRow{MainControl::N7, "退出", "退出", "Exit"},
    MainRow{MainControl::btn_conn, "启动加速", "启动加速", "Connect"},
    MainRow{MainControl::btn_disconn, "停止加速", "停止加速", "Disconnect"},
    MainRow{MainControl::linenamesearch, "搜索", "搜索", "Search"},
};

// The route-type list shows its text in its edit part; every other control takes a caption.
void SetMainText(WindowState<MainControl>& main, MainControl control, std::string text) {
  if (control == MainControl::routetype)
    main.SetText(control, std::move(text));
  else
    main.SetCaption(control, std::move(text));
}

}  // namespace

int LangModeOfEntry(int entry) {
  switch (entry) {
    case kEntrySimplified:
      return kLangSimplified;
    case kEntryEnglish:
      return kLangEnglish;
    case kEntryTraditional:
      return kLangTraditional;
    default:
      return kLangUnset;
  }
}

void SetLoginTextsBeforeChoice(WindowState<LoginControl>& login) {
  login.SetCaption(LoginControl::frmlogin, std::string(kTitleChinese));
  for (const LoginRow& row : kLoginRows) login.SetCaption(row.control, row.beforeChoice);
  login.SetCaption(LoginControl::chkstatus, "断线重拨");
}

void SetMainTextsBeforeChoice(WindowState<MainControl>& main) {
  main.SetCaption(MainControl::frmmain, std::string(kTitleChinese));
  for (const MainRow& row : kMainRows) SetMainText(main, row.control, row.beforeChoice);
}

void SetLoginTexts(WindowState<LoginControl>& login, int langMode) {
  login.SetCaption(LoginControl::frmlogin, ApplicationTitle(langMode));
  for (const LoginRow& row : kLoginRows)
    login.SetCaption(row.control, PickText(langMode, row.english, row.simplified));
}

void SetMainTexts(WindowState<MainControl>& main, int langMode) {
  main.SetCaption(MainControl::frmmain, ApplicationTitle(langMode));
  for (const MainRow& row : kMainRows)
    SetMainText(main, row.control, PickText(langMode, row.english, row.simplified));
}

}  // namespace tarvo
