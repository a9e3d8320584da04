/*
 * Covers the login window apart from its network sequence: first-run defaults and captions on both
 * windows in every language. It also covers the saved language, name and password restored at
 * creation, and what a login writes back to the settings and the secret store. A plain password
 * found in the settings is moved out of them. LoginWindowTest adds helpers that seed and read
 * values under the current user's settings key. Most tests build the controller through Login()
 * and inspect LoginState(); the last uses real settings files in a temporary directory.
 */
#include <gtest/gtest.h>

#include "account/interface_language.h"
#include "account_fixture.h"
#include "platform/linux/file_settings_store.h"
#include "platform/registry.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using testing::AccountFixture;

class LoginWindowTest : public AccountFixture {
 protected:
  // Creating the key before writing lets a test seed values ahead of the first Login(), which
  // otherwise creates the key itself.
  void SetUserValue(const std::string& name, const SettingValue& value) {
    settings_.CreateKey(SettingsRoot::CurrentUser, kUserSettingsKey);
    settings_.Write(SettingsRoot::CurrentUser, kUserSettingsKey, name, value);
  }
  // Returns an empty optional when the value is absent, which is how the tests see that a plain
  // password was deleted.
  std::optional<SettingValue> UserValue(const std::string& name) {
    return settings_.Read(SettingsRoot::CurrentUser, kUserSettingsKey, name);
  }
};

// Before any choice the language stays unset while the list shows the simplified entry. The
// captions are the initial ones, whose login button differs from the one choosing simplified gives
// in the next test.
TEST_F(LoginWindowTest, FirstRunCreatesTheKeyAndKeepsTheTextsBeforeAnyChoice) {
  Login();
  EXPECT_TRUE(settings_.KeyExists(SettingsRoot::CurrentUser, kUserSettingsKey));
  EXPECT_EQ(session_.language, kLangUnset);
  EXPECT_EQ(LoginState().ItemIndex(LoginControl::languageList), kEntrySimplified);
  EXPECT_EQ(LoginState().Get(LoginControl::userNameEdit).text, "");
  EXPECT_FALSE(LoginState().Checked(LoginControl::rememberCheck));
  EXPECT_EQ(LoginState().Caption(LoginControl::loginButton), "登  陆");
  EXPECT_EQ(LoginState().Caption(LoginControl::fieldsFrame), "登陆");
  EXPECT_EQ(LoginState().Caption(LoginControl::progressLabel), "");
  EXPECT_EQ(LoginState().Caption(LoginControl::window), "塔沃加速器（星耀）静态 v19.9");
  EXPECT_EQ(main_.Caption(MainControl::lineConnectItem), "启用连接");
  EXPECT_EQ(main_.Caption(MainControl::areaListLabel), "地区：");
}

// Every language relabels the login window, the title and the hidden main window.
TEST_F(LoginWindowTest, EachLanguageRelabelsBothWindows) {
  // Each row holds the captions expected after choosing its entry; the traditional row is built
  // below from the simplified row.
  struct Case {
    int entry;
    int langMode;
    const char* title;
    const char* loginButton;
    const char* group;
    const char* welcome;
    const char* exit;
    const char* connectMenu;
    const char* area;
    const char* protocol;
    const char* routeType;
    const char* column;
  };
  const Case cases[] = {
      {kEntryEnglish, kLangEnglish, "Tarvo Network Game Client v19.9", "Login", "Login",
       "Welcome to use Tarvo Network Game Client v19.9", "Cancel", "Connect", "Area:", "Mode: auto",
       "global", "Delay(ms)"},
      {kEntrySimplified, kLangSimplified, "塔沃加速器（星耀）静态 v19.9", "登  录", "登录",
       "欢迎使用塔沃加速器（星耀）静态 v19.9", "关  闭", "启动加速", "地区:", "连接方式: 自动",
       "全部游戏", "延时(ms)"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Traditional Chinese is the simplified column converted at display time.
  std::vector<std::string> traditional;
  // cases[1] is the simplified row, the source of the conversion.
  const Case& simplified = cases[1];
  for (const char* text :
       {simplified.title, simplified.loginButton, simplified.group, simplified.welcome,
        simplified.exit, simplified.connectMenu, simplified.area, simplified.protocol,
        simplified.routeType, simplified.column})
    traditional.push_back(ToTraditional(text));
  // The c_str pointers stay valid because traditional is not changed after this and outlives the
  // loop.
  all.push_back({kEntryTraditional, kLangTraditional, traditional[0].c_str(),
                 traditional[1].c_str(), traditional[2].c_str(), traditional[3].c_str(),
                 traditional[4].c_str(), traditional[5].c_str(), traditional[6].c_str(),
                 traditional[7].c_str(), traditional[8].c_str(), traditional[9].c_str()});
  // Two spot checks pin the conversion, so the traditional row cannot equal the simplified one
  // unnoticed.
  EXPECT_EQ(traditional[1], "登  錄");
  EXPECT_EQ(traditional[6], "地區:");
  // One controller takes the three choices in order, relabelling at once; traditional is applied
  // last.
  for (const Case& c : all) {
    SCOPED_TRACE(c.entry);
    Login().ChooseLanguage(c.entry);
    EXPECT_EQ(session_.language, c.langMode);
    const auto& s = LoginState();
    EXPECT_EQ(s.Caption(LoginControl::window), c.title);
    EXPECT_EQ(s.Caption(LoginControl::loginButton), c.loginButton);
    EXPECT_EQ(s.Caption(LoginControl::fieldsFrame), c.group);
    EXPECT_EQ(s.Caption(LoginControl::progressLabel), c.welcome);
    EXPECT_EQ(s.Caption(LoginControl::exitButton), c.exit);
    EXPECT_EQ(main_.Caption(MainControl::window), c.title);
    EXPECT_EQ(main_.Caption(MainControl::lineConnectItem), c.connectMenu);
    EXPECT_EQ(main_.Caption(MainControl::areaListLabel), c.area);
    EXPECT_EQ(main_.Caption(MainControl::linkProtocolLabel), c.protocol);
    EXPECT_EQ(main_.Text(MainControl::routeSetList), c.routeType);
    EXPECT_EQ(main_.Caption(MainControl::delayColumn), c.column);
  }
  // Checked after the loop, so the account menu shows the traditional caption.
  EXPECT_EQ(main_.Caption(MainControl::accountMenu), "用戶管理");
}

// ToggleLanguage swaps simplified and English; from traditional it goes to simplified.
TEST_F(LoginWindowTest, DoubleClickTogglesBetweenSimplifiedAndEnglish) {
  struct Case {
    int from;
    int to;
  };
  for (Case c : {Case{kEntrySimplified, kEntryEnglish}, Case{kEntryEnglish, kEntrySimplified},
                 Case{kEntryTraditional, kEntrySimplified}}) {
    Login().ChooseLanguage(c.from);
    Login().ToggleLanguage();
    EXPECT_EQ(LoginState().ItemIndex(LoginControl::languageList), c.to);
    EXPECT_EQ(session_.language, LangModeOfEntry(c.to));
  }
}

// The saved language is a string holding the entry index. '1', '2' and '0' select and apply their
// entry. An empty string selects simplified but applies nothing, keeping the initial captions. Any
// other value follows the comments on its row.
TEST_F(LoginWindowTest, SavedLanguageIsAppliedAtCreation) {
  struct Case {
    SettingValue saved;
    int entry;
    int langMode;
    const char* loginButton;
  };
  const Case cases[] = {
      {SettingValue::String("1"), kEntryEnglish, kLangEnglish, "Login"},
      {SettingValue::String("2"), kEntryTraditional, kLangTraditional, "登  錄"},
      {SettingValue::String("0"), kEntrySimplified, kLangSimplified, "登  录"},
      {SettingValue::String(""), kEntrySimplified, kLangUnset, "登  陆"},
      {SettingValue::String("7"), -1, kLangUnset,
       "登  陆"},  // out of range: no selection, nothing applied
      {SettingValue::String("-1"), -1, kLangUnset, "登  陆"},
      {SettingValue::String("x"), kEntrySimplified, kLangUnset,
       "登  陆"},  // unreadable: reading stops
      {SettingValue::Integer(1), kEntrySimplified, kLangUnset,
       "登  陆"},  // wrong type: reading stops
  };
  // The name and password read before the language stay, whatever the language value holds.
  SetUserValue(stored::savepassword, SettingValue::Integer(1));
  SetUserValue(stored::username, SettingValue::String("demo"));
  secrets_.Store(kPasswordSecretName, "demo2026");
  // Resetting the language and the controller makes each OnCreate read the saved values afresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved.text);
    SetUserValue(stored::savelang, c.saved);
    session_.language = kLangUnset;
    login_.reset();
    Login();
    EXPECT_EQ(LoginState().ItemIndex(LoginControl::languageList), c.entry);
    EXPECT_EQ(session_.language, c.langMode);
    EXPECT_EQ(LoginState().Caption(LoginControl::loginButton), c.loginButton);
    EXPECT_TRUE(LoginState().Checked(LoginControl::rememberCheck));
    EXPECT_EQ(LoginState().Get(LoginControl::userNameEdit).text, "demo");
    EXPECT_EQ(LoginState().Get(LoginControl::passwordEdit).text, "demo2026");
  }
}

// With remember checked, the login saves the name untrimmed, the language index as a string, and
// savepassword 1 and saveautodial 0. The password goes to the secret store, trailing blank kept,
// and never into the settings.
TEST_F(LoginWindowTest, RememberedSettingsRoundTrip) {
  Login().SetRememberPassword(true);
  Login().ChooseLanguage(kEntryEnglish);
  LogIn(" demo ", "demo2026 ");
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(UserValue(stored::savepassword), SettingValue::Integer(1));
  EXPECT_EQ(UserValue(stored::username), SettingValue::String(" demo "));  // as typed
  EXPECT_EQ(UserValue(stored::savelang), SettingValue::String("1"));
  EXPECT_EQ(UserValue(stored::saveautodial), SettingValue::Integer(0));
  EXPECT_FALSE(UserValue(stored::password).has_value());
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), "demo2026 ");

  // The next start shows it all again.
  session_.language = kLangUnset;
  login_.reset();
  Login();
  EXPECT_TRUE(LoginState().Checked(LoginControl::rememberCheck));
  EXPECT_EQ(LoginState().Get(LoginControl::userNameEdit).text, " demo ");
  EXPECT_EQ(LoginState().Get(LoginControl::passwordEdit).text, "demo2026 ");
  EXPECT_EQ(session_.language, kLangEnglish);
}

// The window's events go on while the login's requests wait: what the user types then changes
// neither what is sent nor what is remembered, and the inputs are disabled meanwhile.
TEST_F(LoginWindowTest, TheInputsAreReadOnceWhenLoginIsPressed) {
  // Wrapping the fixture's client lets the callback act like window events arriving during a
  // request.
  testing::EventsWhileWaiting http(http_);
  ServiceClient service(http, session_, deployment_);
  LoginController login(LoginController::Parts{service, remembered_, mainWindow_, dialogs_, shell_},
                        loginView_);
  login.OnCreate();
  login.SetRememberPassword(true);
  login.EditUserName("demo");
  login.EditPassword("demo2026");
  std::vector<bool> enabledWhileWaiting;
  bool typedMeanwhile = false;
  // Acts only on the first request: it records whether each input is enabled, then types new
  // values.
  http.whileWaiting = [&] {
    if (typedMeanwhile) return;
    typedMeanwhile = true;
    for (LoginControl input : {LoginControl::userNameEdit, LoginControl::passwordEdit,
                               LoginControl::rememberCheck, LoginControl::languageList})
      enabledWhileWaiting.push_back(login.state().Enabled(input));
    login.EditUserName("someone");
    login.EditPassword("else");
  };
  login.LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(enabledWhileWaiting, (std::vector<bool>{false, false, false, false}));
  // The session, the settings, the secret store and the post all hold the values read when LogIn
  // was pressed.
  EXPECT_EQ(session_.account.userName, "demo");
  EXPECT_EQ(UserValue(stored::username), SettingValue::String("demo"));
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), "demo2026");
  auto posts = server_.Requests(service.LanguageVariant(endpoints::kLogin));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].form, (std::vector<std::pair<std::string, std::string>>{
                               {"UserID", "demo"}, {"Upassword", "demo2026"}}));
}

// With remember unchecked the login writes savepassword 0, saveautodial 0 and savelang '0', the
// simplified entry the list shows. The older name and password stay stored, but the next creation
// leaves both fields empty.
TEST_F(LoginWindowTest, UncheckedRememberKeepsOlderValuesButDoesNotLoadThem) {
  SetUserValue(stored::username, SettingValue::String("older"));
  secrets_.Store(kPasswordSecretName, "olderpass");
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(UserValue(stored::savepassword), SettingValue::Integer(0));
  EXPECT_EQ(UserValue(stored::savelang), SettingValue::String("0"));
  EXPECT_EQ(UserValue(stored::saveautodial), SettingValue::Integer(0));
  EXPECT_EQ(UserValue(stored::username), SettingValue::String("older"));
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), "olderpass");
  login_.reset();
  Login();
  EXPECT_EQ(LoginState().Get(LoginControl::userNameEdit).text, "");
  EXPECT_EQ(LoginState().Get(LoginControl::passwordEdit).text, "");
}

// A plain password left in the settings fills the field when remember is set. The next successful
// login deletes it from the settings and stores it in the secret store.
TEST_F(LoginWindowTest, PlainPasswordOfAnEarlierInstallationIsReadOnceThenMoved) {
  SetUserValue(stored::savepassword, SettingValue::Integer(1));
  SetUserValue(stored::username, SettingValue::String("demo"));
  SetUserValue(stored::password, SettingValue::String("demo2026"));
  Login();
  EXPECT_EQ(LoginState().Get(LoginControl::passwordEdit).text, "demo2026");
  Login().LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_FALSE(UserValue(stored::password).has_value());
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), "demo2026");
}

// Even without remember, the login deletes the plain value and adds nothing to the secret store.
TEST_F(LoginWindowTest, PlainPasswordLeavesTheFileEvenWhenNotRemembered) {
  SetUserValue(stored::password, SettingValue::String("demo2026"));
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_FALSE(UserValue(stored::password).has_value());
  EXPECT_FALSE(secrets_.Load(kPasswordSecretName).has_value());
}

TEST_F(LoginWindowTest, WithoutASecretServiceThePasswordIsNotRememberedAndTheUserIsTold) {
  // A store made with false acts as an unavailable secret service.
  MemorySecretStore none(false);
  RememberedLoginStore remembered(settings_, none);
  LoginController login({service_, remembered, mainWindow_, dialogs_, shell_}, loginView_);
  login.OnCreate();
  EXPECT_EQ(login.state().Caption(LoginControl::progressLabel), "");
  // Checking remember then puts the warning in the progress line, relabelled on a language change.
  // The login saves the name, but no password reaches the settings.
  login.SetRememberPassword(true);
  EXPECT_EQ(login.state().Caption(LoginControl::progressLabel),
            "系统密钥服务未运行，密码将不会被记住");
  login.ChooseLanguage(kEntryEnglish);
  EXPECT_EQ(login.state().Caption(LoginControl::progressLabel),
            "No secret service is running: the password will not be remembered");
  login.EditUserName("demo");
  login.EditPassword("demo2026");
  login.LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(UserValue(stored::username), SettingValue::String("demo"));
  EXPECT_FALSE(UserValue(stored::password).has_value());
}

TEST_F(LoginWindowTest, AccountHintStandsInTheProgressLine) {
  // OnCreate runs a second time after the hint is set, and that puts the hint in the progress
  // line; the language change relabels it.
  Login().SetAccountHint({"demo", "demo2026"});
  login_->OnCreate();
  EXPECT_EQ(LoginState().Caption(LoginControl::progressLabel), "演示帐户：demo  密码：demo2026");
  Login().ChooseLanguage(kEntryEnglish);
  EXPECT_EQ(LoginState().Caption(LoginControl::progressLabel),
            "Demo account: demo  password: demo2026");
}

// OnShow points the banner page at the deployment's banner host. After Quit closes the window, a
// further LogIn sends nothing, not even the bootstrap request.
TEST_F(LoginWindowTest, ButtonsOpenTheirDialogsAndCloseLeavesLoginUndone) {
  Login().OnShow();
  EXPECT_EQ(LoginState().Caption(LoginControl::bannerPage),
            "http://" + deployment_.bannerHost + "/tarvoclient199/top.htm");
  Login().OpenRegistration();
  Login().OpenTopUp();
  EXPECT_EQ(dialogs_.opened, (std::vector<std::string>{"registration", "topup"}));
  Login().Quit();
  EXPECT_EQ(loginView_.closes, 1);
  Login().LogIn();  // a late Enter after the close does nothing
  EXPECT_TRUE(check_.Requests().empty());
  EXPECT_FALSE(session_.account.loggedIn);
}

// Uses the file-backed settings store in a temporary directory. After a remembered Write, at least
// one file exists and none contains the password. Read still returns it together with the name,
// and returns the language given as 2 as the string '2'.
TEST(RememberedPasswordFileTest, ThePasswordNeverReachesTheSettingsFiles) {
  testing::TempDir dir;
  FileSettingsStore files(dir / "user.conf", dir / "machine.conf");
  MemorySecretStore secrets;
  RememberedLoginStore store(files, secrets);
  const std::string password = "Secret-Pa55word";
  ASSERT_TRUE(store.Write({true, "demo", password, 2, false}));
  std::size_t filesSeen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    ++filesSeen;
    EXPECT_EQ(testing::ReadFile(entry.path()).find(password), std::string::npos) << entry.path();
  }
  EXPECT_GE(filesSeen, 1u);
  RememberedLogin back;
  store.Read(back);
  EXPECT_EQ(back.password, password);
  EXPECT_EQ(back.userName, "demo");
  EXPECT_EQ(back.saveLang, "2");
}

}  // namespace
}  // namespace tarvo
