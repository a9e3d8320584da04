/*
 * Runs the login window. OnCreate restores the remembered login and language. LogIn reads the
 * inputs once, and RunLogin then goes through validation, key derivation, the bootstrap request,
 * the update decision, the login post and the verdict on its reply. Each network step blocks, so
 * closed_ is checked after each one, and a closed window stops the login. A success fills the
 * session and the main window's status, stores the typed settings, and asks the main window to
 * download its lists before closing.
 */
#include "account/login_controller.h"

#include "account/account_keys.h"
#include "account/bootstrap_reply.h"
#include "account/interface_language.h"
#include "account/update_prompt.h"
#include "protocol/endpoints.h"
#include "util/text.h"

#include <iterator>

namespace tarvo {

namespace {

using C = LoginControl;

// The inputs a login reads; disabled while it runs.
constexpr C kLoginInputs[] = {C::userNameEdit, C::passwordEdit, C::rememberCheck, C::languageList,
                              C::statusCheck};

// Disables the login inputs while it lives (or until released) and then gives each its earlier
// state back.
class FrozenInputs {
 public:
  // Each input's enabled state is recorded before it is disabled, so an input that was already
  // disabled stays disabled after release.
  explicit FrozenInputs(WindowState<C>& state) : state_(state) {
    for (std::size_t i = 0; i < std::size(kLoginInputs); ++i) {
      enabled_[i] = state_.Enabled(kLoginInputs[i]);
      state_.SetEnabled(kLoginInputs[i], false);
    }
  }
  FrozenInputs(const FrozenInputs&) = delete;
  FrozenInputs& operator=(const FrozenInputs&) = delete;
  ~FrozenInputs() { Release(); }
  // Runs only once. The explicit release before the reply is judged and the destructor both end up
  // here, and any early return from RunLogin still restores the inputs.
  void Release() {
    if (released_) return;
    released_ = true;
    for (std::size_t i = 0; i < std::size(kLoginInputs); ++i)
      state_.SetEnabled(kLoginInputs[i], enabled_[i]);
  }

 private:
  WindowState<C>& state_;
  bool enabled_[std::size(kLoginInputs)] = {};
  bool released_ = false;
};

constexpr const char* kNewerVersion = "20.0";

constexpr const char* kPoorNetworkEnglish =
    "network quality is poor, please try connecting again or try again later";
constexpr const char* kPoorNetworkChinese = "服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试";

struct RefusalReply {
  const char* keyword;
  const char* english;
  const char* chinese;
};

// Matched exactly against the whole reply. Any other non-empty reply counts as a successful login.
constexpr RefusalReply kRefusals[] = {
    {endpoints::kReplyError, "The user name or password is incorrect", "用户名或密码错误"},
    {endpoints::kReplyExpire, "This account has expired, please recharge in time to use",
     "此帐户已过期，请及时充值后才能使用此功能"},
    {endpoints::kReplyUseup,
     "This account free test time has run out, please register normal account",
     "此帐户免费测试时间已经用完，请注册正式帐户"},
};

}  // namespace

// Until a language is chosen, the window shows the before-choice texts with the simplified entry
// selected and the status check hidden.
LoginController::LoginController(Parts parts, WindowView& view)
    : parts_(std::move(parts)), view_(view) {
  SetLoginTextsBeforeChoice(state_);
  state_.SetItems(C::languageList, {"简体中文", "English", "繁体中文"});
  state_.SetItemIndex(C::languageList, kEntrySimplified);
  state_.SetFontColor(C::progressLabel, FontColor::Red);
  state_.SetVisible(C::statusCheck, false);
}

void LoginController::OnCreate() {
  state_.SetCaption(C::window, ApplicationTitle(session().language));
  // Asked before reading, so the progress note can warn that a checked save-password box will not
  // keep the password.
  secretsAvailable_ = parts_.remembered.CanRememberPassword();
  RememberedLogin remembered;
  bool readToTheEnd = false;
  // Read may throw part way. The fields it filled before that stay in `remembered` and are still
  // applied below, but the saved language is then skipped.
  try {
    parts_.remembered.Read(remembered);
    readToTheEnd = true;
  } catch (const std::exception&) {
    // A value of the wrong type ends the reading; what was read before it still applies.
  }
  state_.SetChecked(C::rememberCheck, remembered.savePassword);
  if (remembered.savePassword) {
    state_.SetText(C::userNameEdit, remembered.userName);
    state_.SetText(C::passwordEdit, remembered.password);
  }
  if (!readToTheEnd) {
    ShowProgressNote();
    return;
  }
  // A saved language "1" selects list entry 1 and applies its language. A non-number throws, is
  // caught, and leaves the list as it was. No saved language selects simplified.
  try {
    if (!remembered.saveLang.empty()) {
      auto index = ParseInt32(remembered.saveLang);
      if (!index) throw std::invalid_argument("savelang is not a number");
      state_.SetItemIndex(C::languageList, *index);
      ApplyLanguage();
    } else {
      state_.SetItemIndex(C::languageList, kEntrySimplified);
    }
  } catch (const std::exception&) {
    // What was read so far stands; the window opens with it.
  }
  ShowProgressNote();
}

void LoginController::OnShow() {
  state_.SetCaption(C::bannerPage, ServiceClient::Url(parts_.service.deployment().bannerHost,
                                                      endpoints::kBannerPage));
}

void LoginController::ChooseLanguage(int entry) {
  state_.SetItemIndex(C::languageList, entry);
  ApplyLanguage();
}

// Simplified becomes English; any other entry, traditional included, becomes simplified.
void LoginController::ToggleLanguage() {
  int entry =
      state_.ItemIndex(C::languageList) == kEntrySimplified ? kEntryEnglish : kEntrySimplified;
  ChooseLanguage(entry);
}

void LoginController::ApplyLanguage() {
  int entry = state_.ItemIndex(C::languageList);
  // No selection (-1) leaves the language unchanged.
  if (entry < 0) return;
  session().language = LangModeOfEntry(entry);
  SetLoginTexts(state_, session().language);
  // The main window gets the same language, so both windows stay in step.
  parts_.main.ApplyLanguage(session().language);
  ShowProgressNote();
}

void LoginController::SetRememberPassword(bool checked) {
  state_.SetChecked(C::rememberCheck, checked);
  ShowProgressNote();
}

// The note that stands in the progress line while the user types: that the password cannot be
// remembered, or the account to try.
void LoginController::ShowProgressNote() {
  // The missing secret service takes precedence over the demo account. With neither, the progress
  // line keeps what it shows.
  std::string note;
  if (state_.Checked(C::rememberCheck) && !secretsAvailable_)
    note = Text("No secret service is running: the password will not be remembered",
                "系统密钥服务未运行，密码将不会被记住");
  else if (hint_)
    note = Text("Demo account: ", "演示帐户：") + hint_->userName +
           Text("  password: ", "  密码：") + hint_->password;
  if (!note.empty()) ShowProgress(note);
}

void LoginController::ShowProgress(const std::string& text) {
  state_.SetCaption(C::progressLabel, text);
  state_.SetVisible(C::progressLabel, true);
}

void LoginController::LogIn() {
  // busy_ turns away a second click while RunLogin blocks, and closed_ turns away any click after
  // the window has closed.
  if (busy_ || closed_) return;
  busy_ = true;
  // What the user typed and chose is read once, here; the inputs stay disabled while the
  // requests run, so the login that succeeds remembers exactly what it sent.
  TypedLogin typed;
  typed.userName = state_.Get(C::userNameEdit).text;
  typed.password = state_.Get(C::passwordEdit).text;
  typed.savePassword = state_.Checked(C::rememberCheck);
  typed.languageIndex = state_.ItemIndex(C::languageList);
  typed.saveAutoDial = state_.Checked(C::statusCheck);
  RunLogin(typed);
  busy_ = false;
}

void LoginController::Quit() {
  CloseWindow();
}

void LoginController::CloseWindow() {
  closed_ = true;
  view_.Close();
}

void LoginController::RunLogin(const TypedLogin& typed) {
  const std::string& typedUser = typed.userName;
  const std::string& typedPassword = typed.password;
  if (typedUser.empty()) {
    view_.ShowMessage(MessageIcon::Warning, Text("The user name cannot be empty", "账号不能为空"));
    view_.SetFocus(static_cast<int>(C::userNameEdit));
    return;
  }
  if (typedPassword.empty()) {
    view_.ShowMessage(MessageIcon::Warning, Text("Password cannot be empty", "密码必须输入"));
    view_.SetFocus(static_cast<int>(C::passwordEdit));
    return;
  }
  std::string user = Trim(typedUser);
  std::string password = Trim(typedPassword);
  // The keys are stored at every attempt, even one that fails later. DeriveCheckKeys builds on
  // them.
  LoginKeys keys = DeriveLoginKeys(user, password, parts_.service.deployment());
  session().account.userKey = keys.userKey;
  session().account.passKey = keys.passKey;
  session().account.viewKey = keys.viewStr;

  // Frozen only after the empty-field checks, so their warnings leave the inputs usable.
  FrozenInputs frozen(state_);
  ShowProgress(
      Text("Connecting to server, please wait......", "请稍候，正在向主节点获取连接信息......"));
  // Repainted so the progress text is drawn before the blocking requests.
  view_.Repaint();

  // A false result means the step has already told the user or closed the window.
  if (!Bootstrap() || closed_) return;
  if (!DecideUpdate() || closed_) return;
  std::string reply = parts_.service.PostWithFailover(
      parts_.service.LanguageVariant(endpoints::kLogin),
      {{"UserID", user}, {"Upassword", password}}, kLoginPostTimeoutMs);
  if (closed_) return;
  frozen.Release();  // a refusal puts the focus back into the name
  if (!JudgeReply(reply)) return;
  Succeed(typed, user, password, reply);
}

bool LoginController::Bootstrap() {
  const Deployment& deployment = parts_.service.deployment();
  std::string reply = parts_.service.HttpGet(
      ServiceClient::Url(deployment.primaryCheckHost, endpoints::kBootstrap));
  // An empty reply counts as failure of the primary host, and the fallback host is asked instead.
  bool fromPrimary = !reply.empty();
  if (!fromPrimary) {
    if (closed_) return false;
    reply = parts_.service.HttpGet(
        ServiceClient::Url(deployment.fallbackServiceHost, endpoints::kBootstrap));
  }
  if (closed_) return false;
  if (reply.empty()) {
    view_.ShowMessage(MessageIcon::None, Text(kPoorNetworkEnglish, kPoorNetworkChinese));
    HideProgress();
    return false;
  }
  BootstrapReply fields = ParseBootstrapReply(reply);
  // The host is tested before anything reaches the session, so a refused reply changes no state.
  if (!NamesUsableServiceHost(fields)) {
    std::string host = "\"" + ShownServiceHost(fields.serviceHost) + "\"";
    view_.ShowMessage(MessageIcon::Warning,
                      Text("The service named an invalid server address ", "服务器返回的地址 ") +
                          host +
                          Text(", nothing was sent to it. Please try again later.",
                               " 无效，未向其发送任何数据，请稍后再试"));
    HideProgress();
    return false;
  }
  ApplyBootstrapReply(fields, session());
  // With the primary's reply, the host it named serves and the fallback is the backup. With the
  // fallback's reply the roles swap: the fallback serves and the named host is the backup.
  session().service.host = fromPrimary ? fields.serviceHost : deployment.fallbackServiceHost;
  session().service.backupHost = fromPrimary ? deployment.fallbackServiceHost : fields.serviceHost;
  return true;
}

bool LoginController::DecideUpdate() {
  Session& s = session();
  // Only the version kNewerVersion triggers anything. Resetting the hint count and calling
  // StartVersionCheck let AccountChecks remind twice after login.
  if (s.service.updateVersion != kNewerVersion) return true;
  s.account.updateHintCount = 0;
  parts_.main.StartVersionCheck();
  // A forced update closes the window and opens the download address, and the login goes no
  // further.
  if (s.service.updateForced) {
    CloseWindow();
    OpenDownloadAddress(parts_.shell, s.service.updateUrl);
    return false;
  }
  ShowProgress(
      Text("There have been updated version, the old version may not be available, we strongly "
           "recommend "
           "that you download the latest version",
           "已经新版本，旧版本可能无法使用，建议您下载最新版本"));
  parts_.dialogs.ShowUpdatePrompt();
  // The prompt dialog writes updateChosen. Choosing the update closes the window; declining
  // continues the login.
  if (s.service.updateChosen) {
    CloseWindow();
    return false;
  }
  return true;
}

bool LoginController::JudgeReply(const std::string& reply) {
  // An empty reply is treated as a network failure, not as a refusal.
  if (reply.empty()) {
    view_.ShowMessage(MessageIcon::None, Text(kPoorNetworkEnglish, kPoorNetworkChinese));
    HideProgress();
    view_.SetFocus(static_cast<int>(C::userNameEdit));
    return false;
  }
  for (const RefusalReply& refusal : kRefusals) {
    if (reply != refusal.keyword) continue;
    std::string text = Text(refusal.english, refusal.chinese);
    // A refusal shows its text both in the progress line and as a message.
    ShowProgress(text);
    view_.ShowMessage(MessageIcon::None, text);
    view_.SetFocus(static_cast<int>(C::userNameEdit));
    return false;
  }
  return true;
}

void LoginController::Succeed(const TypedLogin& typed, const std::string& user,
                              const std::string& password, const std::string& reply) {
  Session& s = session();
  s.account.loggedIn = true;
  // Every page address is built on the service host that Bootstrap chose, not on the backup.
  auto page = [&](const char* path) { return ServiceClient::Url(s.service.host, path); };
  s.pages.password = page(endpoints::kPassword);
  s.pages.registration = page(endpoints::kRegister);
  s.pages.topUp = page(endpoints::kTopUp);
  s.pages.tutorial = page(endpoints::kTutorialPage);
  s.pages.faq = page(endpoints::kFaqPage);
  s.pages.notice = page(endpoints::kNoticePage);
  s.pages.news = page(endpoints::kNoticeBoardPage);
  // The trimmed name and password stay in the session for the expiry check's posts.
  s.account.userName = user;
  s.account.password = password;
  s.account.loginReply = reply;
  FillMainStatus(user, reply);
  RememberLogin(typed);
  parts_.main.DownloadListsAfterLogin(user);
  CloseWindow();
}

// The account label shows the name followed by the raw login reply.
void LoginController::FillMainStatus(const std::string& user, const std::string& reply) {
  WindowState<MainControl>& main = parts_.main.state();
  main.SetCaption(MainControl::accountUserLabel,
                  Text("UserName：", "用户名：") + user + "  " + reply);
  main.SetCaption(MainControl::linkStatusLabel, Text("Disconnected", "未连接"));
  main.SetCaption(MainControl::linkAddressLabel,
                  Text("Local IP：", "本地IP为：") + session().service.clientAddress);
}

// Stores the typed values, untrimmed and with the chosen list index, not the trimmed ones that
// were sent.
void LoginController::RememberLogin(const TypedLogin& typed) {
  try {
    parts_.remembered.Write(typed);
  } catch (const std::exception&) {
    // The login stands even when its settings cannot be kept.
  }
}

}  // namespace tarvo
