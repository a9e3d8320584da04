/*
 * Drives the login dialog through real Qt widgets against a canned HTTP service and checks its
 * captions in each language, the language list's double-click cycling, the banner page, Enter and
 * Escape handling, and where a remembered password ends up. The fixture builds the whole chain the
 * dialog needs: a file settings store, a curl client wrapped in a pumping client that runs on a Qt
 * scheduler, the service client, the remembered-login store and a main window controller over a
 * recording view. Every deployment host points at the canned service, so each request the dialog
 * makes can be inspected there. Each test opens a fresh dialog through OpenLogin and reaches its
 * child widgets by object name.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "account/interface_language.h"
#include "app/main_window_controller.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/sim/memory_secret_store.h"
#include "platform/sim/recording_shell.h"
#include "protocol/endpoints.h"
#include "qt_test_support.h"
#include "support/canned_service.h"
#include "support/recording_views.h"
#include "support/temp_dir.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/page_view.h"
#include "ui/pumping_http_client.h"
#include "ui/qt_scheduler.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using testing::CannedService;
using testing::TestApplication;
using testing::Type;

// Returns the visible caption of a button, label, group box or line edit, trying those types in
// that order; any other widget gives an empty string, and so does a null pointer, because
// qobject_cast of null is null, so a missing widget fails the comparison instead of crashing.
std::string Text(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return ToStdString(b->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return ToStdString(l->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return ToStdString(g->title());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return ToStdString(e->text());
  return {};
}

// Members are built in declaration order, and the initialiser list depends on it: pumping_ needs
// curl_ and scheduler_, session_ and deployment_ are references into context_, and mainWindow_
// comes last because its Context() call fills context_ from the stores above it.
class LoginWindowUiTest : public ::testing::Test {
 protected:
  LoginWindowUiTest()
      : app_(TestApplication()),
        settings_(FileSettingsStore::DefaultUserDir() / "user.conf",
                  FileSettingsStore::DefaultMachineDir() / "machine.conf"),
        pumping_(curl_, scheduler_),
        service_(pumping_, session_, deployment_),
        remembered_(settings_, secrets_),
        mainWindow_(Context(), mainView_, gameRoutes_) {
    // The constructor body runs after Context() has loaded the example deployment during
    // mainWindow_'s construction, so these assignments replace the hosts read from that file
    // rather than being overwritten by them.
    deployment_.primaryCheckHost = canned_.HostAndPort();
    deployment_.fallbackServiceHost = canned_.HostAndPort();
    deployment_.bannerHost = canned_.HostAndPort();
    // Replies are registered per endpoint before any dialog opens, because showing the dialog can
    // already start requests.
    canned_.Reply(endpoints::kBootstrap,
                  "203.0.113.7-198.51.100.9|19.9-1-1|" + canned_.HostAndPort() + "|(x)|2");
    canned_.Reply(endpoints::kLogin, "2026-12-31");
    canned_.Reply(endpoints::kLineList, "[香港]\nline=x\n");
    canned_.Reply(endpoints::kBannerPage,
                  "<html><body style='background:#ede8c8'>Tarvo</body></html>");
    // Deleting the current-user settings file keeps a name or password remembered by an earlier
    // test from prefilling this test's dialog.
    std::filesystem::remove(settings_.FileOf(SettingsRoot::CurrentUser));
  }

  // The main window's side of the client: its controller over a recording view; a test that
  // looks at the main window attaches a MainWindow to it.
  AppContext& Context() {
    // Each call reloads the deployment from the example file and points the platform at the
    // fixture's scheduler, settings store and pumping HTTP client.
    context_.deployment = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
    context_.platform.scheduler = &scheduler_;
    context_.platform.settings = &settings_;
    context_.platform.http = &pumping_;
    return context_;
  }

  // Every dialog shares the fixture's session, service client and stores, so a second dialog sees
  // what the first one saved; showing it is needed for the visibility checks and for key events to
  // reach its widgets.
  std::unique_ptr<LoginDialog> OpenLogin() {
    auto dialog = std::make_unique<LoginDialog>(
        LoginController::Parts{service_, remembered_, mainWindow_, dialogs_, shell_}, session_);
    dialog->show();
    return dialog;
  }

  // A missing child only records a non-fatal failure naming it and still returns null, so a caller
  // that dereferences the result must first assert it is not null.
  template <typename W = QWidget>
  W* Find(QWidget* window, const char* name) {
    W* w = window->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QApplication& app_;
  CannedService canned_;
  AppContext context_;
  Session& session_ = context_.session;
  Deployment& deployment_ = context_.deployment;
  FileSettingsStore settings_;
  MemorySecretStore secrets_;
  CurlHttpClient curl_;
  QtScheduler scheduler_;
  PumpingHttpClient pumping_;
  ServiceClient service_;
  RememberedLoginStore remembered_;
  RecordingShell shell_;
  testing::RecordingDialogs dialogs_;
  testing::RecordingMainView mainView_;
  GameRoutes gameRoutes_ = GameRoutes(kRouteListCapacity);
  MainWindowController mainWindow_;
};

// The MainWindow attached to the controller lets the test check that a language switch in the
// dialog also retitles the main window and relabels its status label.
TEST_F(LoginWindowUiTest, SwitchingLanguagesRelabelsTheWindowsCaptions) {
  auto dialog = OpenLogin();
  MainWindow main;
  main.Attach(mainWindow_);
  auto* lang = Find<QComboBox>(dialog.get(), "languageList");
  ASSERT_NE(lang, nullptr);
  // Three entries: English, simplified and traditional; the dialog opens on simplified Chinese.
  EXPECT_EQ(lang->count(), 3);
  EXPECT_EQ(ToStdString(dialog->windowTitle()), "塔沃加速器（星耀）静态 v19.9");
  EXPECT_EQ(Text(Find(dialog.get(), "loginButton")), "登  陆");
  EXPECT_EQ(Text(Find(dialog.get(), "fieldsFrame")), "登陆");
  EXPECT_TRUE(dialog->testAttribute(Qt::WA_WState_Visible));
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Find<QPushButton>(dialog.get(), "loginButton")->isDefault());
  // The progress label's text is drawn in red.
  EXPECT_EQ(
      Find(dialog.get(), "progressLabel")->palette().color(QPalette::Active, QPalette::WindowText),
      QColor(Qt::red));

  struct Case {
    int entry;
    std::string title, user, password, language, remember, login, exit, group, welcome, statusLabel;
  };
  const std::string simplifiedTitle = "塔沃加速器（星耀）静态 v19.9";
  const std::vector<Case> cases = {
      {kEntryEnglish, "Tarvo Network Game Client v19.9",
       "UserName:", "Password:", "Language:", "save pass", "Login", "Cancel", "Login",
       "Welcome to use Tarvo Network Game Client v19.9", "Disconnected"},
      {kEntrySimplified, simplifiedTitle, "用户名:", "密  码:", "语  言:", "记住密码", "登  录",
       "关  闭", "登录", "欢迎使用塔沃加速器（星耀）静态 v19.9", "未连接"},
      {kEntryTraditional, ToTraditional(simplifiedTitle), ToTraditional("用户名:"),
       ToTraditional("密  码:"), ToTraditional("语  言:"), ToTraditional("记住密码"),
       ToTraditional("登  录"), ToTraditional("关  闭"), ToTraditional("登录"),
       ToTraditional("欢迎使用塔沃加速器（星耀）静态 v19.9"), ToTraditional("未连接")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Setting the index alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it by hand to run the dialog's handler.
    lang->setCurrentIndex(c.entry);
    // After the last case the list stands on traditional, which is where the double-click loop
    // below starts.
    emit lang->activated(c.entry);
    EXPECT_EQ(ToStdString(dialog->windowTitle()), c.title);
    EXPECT_EQ(Text(Find(dialog.get(), "userNameLabel")), c.user);
    EXPECT_EQ(Text(Find(dialog.get(), "passwordLabel")), c.password);
    EXPECT_EQ(Text(Find(dialog.get(), "languageLabel")), c.language);
    EXPECT_EQ(Text(Find(dialog.get(), "rememberCheck")), c.remember);
    EXPECT_EQ(Text(Find(dialog.get(), "loginButton")), c.login);
    EXPECT_EQ(Text(Find(dialog.get(), "exitButton")), c.exit);
    EXPECT_EQ(Text(Find(dialog.get(), "fieldsFrame")), c.group);
    EXPECT_EQ(Text(Find(dialog.get(), "progressLabel")), c.welcome);
    EXPECT_EQ(ToStdString(main.windowTitle()), c.title);
    EXPECT_EQ(Text(main.widget(MainControl::linkStatusLabel)), c.statusLabel);
  }

  // A double click on the list goes from traditional to simplified, then to English.
  for (int expected : {kEntrySimplified, kEntryEnglish}) {
    // The event goes straight to the combo box, so no pop-up opens; each double-click moves one
    // entry back, from traditional to simplified (index 1) and then to English.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lang, &click);
    EXPECT_EQ(lang->currentIndex(), expected);
  }
  EXPECT_EQ(Text(Find(dialog.get(), "loginButton")), "Login");
  // The language switch is recorded in the session, not only in the captions.
  EXPECT_EQ(session_.language, kLangEnglish);
}

// A real double-click: the first click drops the list down, so the second lands on the list that
// dropped down (while a pop-up is open, every click goes to it).
TEST_F(LoginWindowUiTest, DoubleClickingTheLanguageListSwitchesTheLanguage) {
  auto dialog = OpenLogin();
  auto* lang = Find<QComboBox>(dialog.get(), "languageList");
  ASSERT_NE(lang, nullptr);
  // Starting from simplified, the click on the dropped list selects English and the next round
  // goes back to simplified.
  for (int expected : {kEntryEnglish, kEntrySimplified}) {
    SCOPED_TRACE(expected);
    // The screen position is taken before the pop-up opens so the second click can be aimed at the
    // same spot inside the pop-up.
    const QPoint center = lang->rect().center();
    const QPoint global = lang->mapToGlobal(center);
    testing::Click(lang, center);
    ASSERT_TRUE(testing::WaitFor([&] { return lang->view()->isVisible(); }, 2000));
    QWidget* dropped = lang->view()->parentWidget();
    QWidget* target = dropped->childAt(dropped->mapFromGlobal(global));
    // Where no child of the pop-up lies under that spot, the click goes to the pop-up container
    // itself.
    if (!target) target = dropped;
    testing::Click(target, target->mapFromGlobal(global));
    EXPECT_EQ(lang->currentIndex(), expected);
    EXPECT_EQ(session_.language, LangModeOfEntry(expected));
    EXPECT_TRUE(testing::WaitFor([&] { return !lang->view()->isVisible(); }, 2000));
    // The next double-click starts after the double-click time.
    QElapsedTimer pause;
    pause.start();
    // The predicate only measures time: waiting past the double-click interval, with 500 ms to
    // spare, keeps the next round's first click from counting as the second click of this one.
    testing::WaitFor([&] { return pause.elapsed() > QApplication::doubleClickInterval(); },
                     QApplication::doubleClickInterval() + 500);
  }
}

TEST_F(LoginWindowUiTest, TheBannerPageLoadsFromTheBannerHost) {
  auto dialog = OpenLogin();
  auto* banner = Find<PageView>(dialog.get(), "bannerPage");
  ASSERT_NE(banner, nullptr);
  // First waits for the canned service to see the banner request, then for the page view to take
  // the URL.
  EXPECT_TRUE(testing::WaitFor([&] { return !canned_.Requests(endpoints::kBannerPage).empty(); }));
  EXPECT_TRUE(testing::WaitFor([&] { return !banner->url().isEmpty(); }));
  // The banner URL is plain HTTP to the banner host followed by the endpoint path.
  EXPECT_EQ(ToStdString(banner->url().toString()),
            "http://" + canned_.HostAndPort() + endpoints::kBannerPage);
}

TEST_F(LoginWindowUiTest, EnterWithAnEmptyNameWarnsAndFocusesTheName) {
  auto dialog = OpenLogin();
  // The closer dismisses each message box that opens and records its text, so the warning does not
  // block the test.
  testing::MessageBoxCloser closer;
  auto* pass = Find<QLineEdit>(dialog.get(), "passwordEdit");
  pass->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(pass, &enter);
  EXPECT_EQ(closer.texts, std::vector<std::string>{"账号不能为空"});
  // Holds whether nothing was requested at all or requests were made but none of them was a login.
  EXPECT_TRUE(canned_.Requests().empty() || canned_.Requests(endpoints::kLogin).empty());
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LoginWindowUiTest, EscapeClosesWithoutALogin) {
  auto dialog = OpenLogin();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog.get(), &escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(session_.account.loggedIn);
}

// Logs in through the window with "remember" checked, then searches every file under the test's
// home folder (settings, the web engine's profile and cache) for the password.
TEST_F(LoginWindowUiTest, ARememberedPasswordIsInNoFileTheClientWrote) {
  // A distinctive password makes a chance match in an unrelated file unlikely.
  const std::string password = "Pa55-in-clear-Q7";
  {
    auto dialog = OpenLogin();
    Type(Find(dialog.get(), "userNameEdit"), "demo");
    Type(Find(dialog.get(), "passwordEdit"), password);
    Find<QCheckBox>(dialog.get(), "rememberCheck")->click();
    Find<QPushButton>(dialog.get(), "loginButton")->click();
    ASSERT_TRUE(session_.account.loggedIn);
    EXPECT_FALSE(dialog->isVisible());
    // The service received the password as the Upassword field of the first login request.
    EXPECT_EQ(canned_.Requests(endpoints::kLogin).at(0).Field("Upassword"), password);
  }
  // The secret store holds the remembered password.
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), password);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::TestHome())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(testing::ReadFile(entry.path()).find(password), std::string::npos) << entry.path();
  }
  // The settings file exists and at least one file was searched, so the search did not pass merely
  // because nothing was written.
  EXPECT_TRUE(std::filesystem::exists(settings_.FileOf(SettingsRoot::CurrentUser)));
  EXPECT_GE(files, 1u);

  // The next window shows the remembered name and password.
  session_.account.loggedIn = false;
  auto again = OpenLogin();
  EXPECT_EQ(Text(Find(again.get(), "userNameEdit")), "demo");
  EXPECT_EQ(Text(Find(again.get(), "passwordEdit")), password);
  EXPECT_TRUE(Find<QCheckBox>(again.get(), "rememberCheck")->isChecked());
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// Pictures of the login window in each language, with its banner page loaded. scripts/screenshots
// runs this under a virtual X display with TARVO_SCREENSHOT_DIR set to docs/; otherwise the
// pictures go to a temporary folder.
TEST_F(LoginWindowUiTest, Screenshots) {
  testing::TempDir scratch;
  const char* chosen = std::getenv("TARVO_SCREENSHOT_DIR");
  // An unset or empty variable both mean the temporary folder.
  std::string folder = chosen && *chosen ? chosen : scratch.path().string();
  // Replaces the fixture's banner reply with a fuller page for the pictures.
  canned_.Reply(
      endpoints::kBannerPage,
      "<html><body style='margin:0;background:linear-gradient(90deg,#1d4f91,#3aa0d8);color:white;"
      "font:bold 26px "
      "sans-serif;display:flex;align-items:center;justify-content:center;height:100vh'>"
      "Tarvo · 塔沃加速器</body></html>");
  const struct {
    int entry;
    const char* file;
  } shots[] = {{kEntrySimplified, "login-simplified.png"},
               {kEntryEnglish, "login-english.png"},
               {kEntryTraditional, "login-traditional.png"}};
  for (const auto& shot : shots) {
    auto dialog = OpenLogin();
    auto* banner = Find<PageView>(dialog.get(), "bannerPage");
    bool loaded = false;
    // Set on any finished load, whatever its success flag.
    QObject::connect(banner, &PageView::loadFinished, [&](bool) { loaded = true; });
    auto* lang = Find<QComboBox>(dialog.get(), "languageList");
    lang->setCurrentIndex(shot.entry);
    emit lang->activated(shot.entry);
    Type(Find(dialog.get(), "userNameEdit"), "demo");
    Type(Find(dialog.get(), "passwordEdit"), "demo2026");
    ASSERT_TRUE(testing::WaitFor([&] { return loaded; }, 20000));
    // The predicate is never true, so this simply keeps events running for 1.5 s.
    testing::WaitFor([] { return false; }, 1500);  // let the page paint
    // Grabbing from the screen takes the window with its frame; where that gives a null or very
    // narrow picture the dialog renders itself instead.
    QPixmap picture = dialog->screen()->grabWindow(dialog->winId());
    if (picture.isNull() || picture.width() < 10) picture = dialog->grab();
    std::filesystem::path out = std::filesystem::path(folder) / shot.file;
    ASSERT_FALSE(picture.isNull());
    // The picture is at least as wide as the dialog, so it was not cut short.
    EXPECT_GE(picture.width(), dialog->width());
    ASSERT_TRUE(picture.save(ToQString(out.string()))) << out;
    EXPECT_GT(std::filesystem::file_size(out), 0u);
  }
}

}  // namespace
}  // namespace tarvo
