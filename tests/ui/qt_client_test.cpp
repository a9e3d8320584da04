/*
 * Checks the Qt side of the client: scheduler timers and work posted across threads, both
 * delivered on the event loop, and an HTTP client that keeps that loop pumping while a request
 * waits. It also covers command-line parsing and the web engine sandbox switches, both in this
 * process and in the environment passed to the pages program, and the account dialogs' captions in
 * each language. Each widget test first calls TestApplication so that one QApplication exists
 * before any timer or widget. Loopback servers give the HTTP test a local service.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "pages/sandbox_switches.h"
#include "pages/web_engine_sandbox.h"
#include "platform/linux/curl_http_client.h"
#include "platform/sim/fixed_system_info.h"
#include "platform/sim/recording_shell.h"
#include "protocol/endpoints.h"
#include "qt_test_support.h"
#include "support/canned_service.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/account_form_dialogs.h"
#include "ui/client_app.h"
#include "ui/pumping_http_client.h"
#include "ui/qt_scheduler.h"
#include "ui/qt_views.h"
#include "ui/update_prompt_dialog.h"

namespace tarvo {
namespace {

using testing::TestApplication;

// The 20 ms timer is created stopped, and WaitPumping runs the event loop, so ticks can only come
// from that loop. In 250 ms about twelve ticks could fire, so requiring at least 5 leaves room for
// a slow machine.
TEST(QtSchedulerTest, TimersTickOnTheEventLoopAndWaitsKeepThemGoing) {
  TestApplication();
  QtScheduler scheduler;
  int ticks = 0;
  auto timer = scheduler.CreateTimer("linkStatus", 20, [&] { ++ticks; });
  EXPECT_EQ(timer->Name(), "linkStatus");
  EXPECT_FALSE(timer->Running());
  scheduler.WaitPumping(100);
  EXPECT_EQ(ticks, 0);  // created stopped
  timer->Start();
  timer->Start();  // no effect on a running timer
  scheduler.WaitPumping(250);
  EXPECT_GE(ticks, 5);
  timer->Stop();
  // After Stop, the count taken here must not grow during the next 100 ms of pumping.
  int stopped = ticks;
  scheduler.WaitPumping(100);
  EXPECT_EQ(ticks, stopped);
}

// The first handler call pumps the loop for 120 ms, about twelve intervals. `depth` counts
// handlers running at once: `deepest` staying 1 shows that no tick re-entered the handler, and
// `entered` reaching 2 shows that ticks came back afterwards.
TEST(QtSchedulerTest, ATickIsNotDeliveredAgainWhileItsHandlerWaits) {
  TestApplication();
  QtScheduler scheduler;
  int entered = 0;
  int depth = 0;
  int deepest = 0;
  std::unique_ptr<Timer> timer;
  timer = scheduler.CreateTimer("traffic", 10, [&] {
    ++entered;
    deepest = std::max(deepest, ++depth);
    if (entered == 1) scheduler.WaitPumping(120);  // many intervals pass in here
    --depth;
  });
  timer->Start();
  scheduler.WaitPumping(200);
  timer->Stop();
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(entered, 2);  // ticks resume after the handler returns
}

// On its first tick the handler resets the unique_ptr that owns its own timer. The test passes
// only if that deletion works inside the handler and no later tick follows during the 80 ms of
// pumping.
TEST(QtSchedulerTest, AHandlerMayDestroyItsOwnTimer) {
  TestApplication();
  QtScheduler scheduler;
  int ticks = 0;
  std::unique_ptr<Timer> timer;
  timer = scheduler.CreateTimer("startup", 10, [&] {
    ++ticks;
    timer.reset();
  });
  timer->Start();
  scheduler.WaitPumping(80);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer, nullptr);
}

TEST(QtSchedulerTest, PostedWorkRunsOnTheGuiThread) {
  TestApplication();
  QtScheduler scheduler;
  std::atomic<int> ran{0};
  std::thread::id where;
  // Post is called from another thread, and the worker is joined before waiting, so the work is
  // only queued. It runs while WaitFor pumps this thread's loop, which is why `where` must equal
  // this thread's id.
  std::thread worker([&] {
    scheduler.Post([&] {
      where = std::this_thread::get_id();
      ++ran;
    });
  });
  worker.join();
  EXPECT_TRUE(testing::WaitFor([&] { return ran == 1; }, 2000));
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(PumpingHttpClientTest, TheWindowKeepsRunningWhileARequestWaits) {
  TestApplication();
  testing::LoopbackServer slow;
  // The handler sleeps 300 ms before answering. With the 20 ms timer running, at least 5 ticks
  // during Get show that the loop kept turning while curl waited.
  slow.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content("done", "text/plain");
  });
  slow.Start();
  QtScheduler scheduler;
  CurlHttpClient curl;
  PumpingHttpClient http(curl, scheduler);
  int ticks = 0;
  auto timer = scheduler.CreateTimer("connectedBalloon", 20, [&] { ++ticks; });
  timer->Start();
  HttpResponse response = http.Get(slow.Url("/slow"), {});
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.body, "done");
  EXPECT_GE(ticks, 5);
}

TEST(ClientOptionsTest, CommandLine) {
  struct Case {
    QStringList arguments;
    bool demo;
    std::string deploy;
    bool error;
  };
  // Each case gives the arguments (program name first), the expected demo flag, the deployment
  // file ("" when none) and whether an error is reported.
  const Case cases[] = {
      {{"tarvo-client"}, false, "", false},
      {{"tarvo-client", "--demo"}, true, "", false},
      {{"tarvo-client", "--deploy", "/etc/tarvo/deploy.ini"},
       false,
       "/etc/tarvo/deploy.ini",
       false},
      {{"tarvo-client", "--deploy=x.ini", "--demo"}, true, "x.ini", false},
      // The deployment file's name, not the demo switch (main hands over on `demo` alone).
      {{"tarvo-client", "--deploy", "--demo"}, false, "--demo", false},
      {{"tarvo-client", "--deploy"}, false, "", true},
      {{"tarvo-client", "--dmeo"}, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToStdString(c.arguments.join(' ')));
    ClientOptions o = ParseClientOptions(c.arguments);
    EXPECT_EQ(o.demo, c.demo);
    // value_or("") turns an absent deployment file into an empty path, so "" in a case means no
    // file.
    EXPECT_EQ(o.deployFile.value_or("").string(), c.deploy);
    // Only whether any error text exists is checked, not its wording.
    EXPECT_EQ(!o.error.empty(), c.error);
  }
}

// The variables of the web engine's sandbox as the pages program's ChooseWebEngineSandbox leaves
// them; those of this process are put back afterwards (the tests' own web engine runs as root,
// without it).
TEST(ClientSandboxTest, OnlyRootRunsThePagesWithoutTheSandbox) {
  // disableAfter and flagsAfter give the values expected after the call; null means the variable
  // must be unset.
  struct Case {
    uid_t user;
    const char* disable;  // QTWEBENGINE_DISABLE_SANDBOX before; null: unset
    const char* flags;    // QTWEBENGINE_CHROMIUM_FLAGS before; null: unset
    const char* disableAfter;
    const char* flagsAfter;
  };
  // Root gets QTWEBENGINE_DISABLE_SANDBOX=1 and keeps its flags. User 1000 loses that variable and
  // has only the --no-sandbox word taken out of the flags, e.g. "--disable-gpu --no-sandbox
  // --single-process" becomes "--disable-gpu --single-process".
  const Case cases[] = {
      {0, nullptr, nullptr, "1", nullptr},
      {0, "1", "--no-sandbox", "1", "--no-sandbox"},
      {1000, nullptr, nullptr, nullptr, nullptr},
      {1000, "1", nullptr, nullptr, nullptr},
      {1000, "1", "--no-sandbox --disable-gpu", nullptr, "--disable-gpu"},
      {1000, nullptr, "--disable-gpu --no-sandbox --single-process", nullptr,
       "--disable-gpu --single-process"},
  };
  // Reads a variable as an optional so that unset and empty can be told apart.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  // The process's own values are saved here and put back after the loop. The loop uses EXPECT
  // rather than ASSERT, so a failing case does not skip the restore.
  const std::optional<std::string> disable = saved("QTWEBENGINE_DISABLE_SANDBOX");
  const std::optional<std::string> flags = saved("QTWEBENGINE_CHROMIUM_FLAGS");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + " " + (c.flags ? c.flags : "-"));
    set("QTWEBENGINE_DISABLE_SANDBOX", c.disable);
    set("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
    pages::ChooseWebEngineSandbox(c.user);
    EXPECT_EQ(saved("QTWEBENGINE_DISABLE_SANDBOX"),
              c.disableAfter ? std::optional<std::string>(c.disableAfter) : std::nullopt);
    EXPECT_EQ(saved("QTWEBENGINE_CHROMIUM_FLAGS"),
              c.flagsAfter ? std::optional<std::string>(c.flagsAfter) : std::nullopt);
  }
  set("QTWEBENGINE_DISABLE_SANDBOX", disable ? disable->c_str() : nullptr);
  set("QTWEBENGINE_CHROMIUM_FLAGS", flags ? flags->c_str() : nullptr);
}

// What the client passes to the pages program it starts: nothing that turns their sandbox off;
// the other variables and flags as they were.
TEST(ClientSandboxTest, ThePagesProgramStartsWithoutTheSwitchesThatTurnTheSandboxOff) {
  // flagsPassed is the flags value the environment must hold afterwards; null means the variable
  // must be gone.
  struct Case {
    const char* disable;  // QTWEBENGINE_DISABLE_SANDBOX; null: unset
    const char* flags;    // QTWEBENGINE_CHROMIUM_FLAGS; null: unset
    const char* flagsPassed;
  };
  // The third case shows that a flags value holding only --no-sandbox stays in the environment as
  // an empty string rather than being removed. QTWEBENGINE_DISABLE_SANDBOX is removed in every
  // case.
  const Case cases[] = {
      {nullptr, nullptr, nullptr},
      {"1", nullptr, nullptr},
      {"1", "--no-sandbox", ""},
      {nullptr, "--disable-gpu --no-sandbox --single-process", "--disable-gpu --single-process"},
      {nullptr, "--disable-gpu", "--disable-gpu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disable ? c.disable : "-") + " " + (c.flags ? c.flags : "-"));
    QProcessEnvironment environment;
    // LANG is an unrelated variable that must pass through unchanged.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    if (c.disable) environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), c.disable);
    if (c.flags) environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), c.flags);
    pages::RemoveSandboxSwitches(environment);
    EXPECT_FALSE(environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")));
    EXPECT_EQ(environment.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")),
              c.flagsPassed != nullptr);
    if (c.flagsPassed) {
      EXPECT_EQ(environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).toStdString(),
                c.flagsPassed);
    }
    EXPECT_EQ(environment.value(QStringLiteral("LANG")).toStdString(), "C.UTF-8");
  }
}

// Each dialog is built after session.language has been set to its language, so the three dialogs
// cover English, Simplified and Traditional captions.
TEST(AccountDialogWindowsTest, CaptionsFollowTheLanguage) {
  TestApplication();
  Session session;
  Deployment deployment;
  CurlHttpClient curl;
  ServiceClient service(curl, session, deployment);
  FixedSystemInfo system;
  RecordingShell shell;
  // Looks a child up by object name and reads its text, whether it is a button or a label.
  // "(missing)" makes an absent control, or one of another kind, fail the comparison visibly.
  auto text = [](QWidget* w, const char* name) {
    QWidget* child = w->findChild<QWidget*>(name);
    if (auto* b = qobject_cast<QPushButton*>(child)) return ToStdString(b->text());
    if (auto* l = qobject_cast<QLabel*>(child)) return ToStdString(l->text());
    return std::string("(missing)");
  };
  session.language = kLangEnglish;
  RegistrationDialog reg(service, system, {}, nullptr);
  EXPECT_EQ(ToStdString(reg.windowTitle()), "Register");
  EXPECT_EQ(text(&reg, "confirmPasswordLabel"), "Confirm Password:");
  EXPECT_EQ(text(&reg, "requiredHintLabel"), "need to fill in 1");
  // The password field must hide what is typed.
  EXPECT_EQ(reg.findChild<QLineEdit*>("Upassword")->echoMode(), QLineEdit::Password);
  session.language = kLangSimplified;
  TopUpDialog topUp(service, nullptr);
  EXPECT_EQ(ToStdString(topUp.windowTitle()), "帐户充值");
  EXPECT_EQ(text(&topUp, "cardNumberLabel"), "充值卡号:");
  session.language = kLangTraditional;
  UpdatePromptDialog prompt(session, shell, nullptr);
  EXPECT_EQ(ToStdString(prompt.windowTitle()), "軟件更新");
  EXPECT_EQ(text(&prompt, "laterButton"), "下次再說");

  // Typing reaches the controller; the close box of the prompt means "later".
  QLineEdit* user = reg.findChild<QLineEdit*>("UserID");
  user->setFocus();
  // Only key presses are sent, with key code 0 and the character as text. The line edit inserts
  // that text, and the controller's state must then hold "abc".
  for (QChar c : QString("abc")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(user, &press);
  }
  EXPECT_EQ(reg.controller().state().Get(RegistrationControl::UserID).text, "abc");
  // The prompt is shown first, so that close acts on a visible window and isVisible can be checked
  // afterwards.
  prompt.show();
  prompt.close();  // the close box
  EXPECT_FALSE(prompt.isVisible());
  EXPECT_FALSE(session.service.updateChosen);
}

}  // namespace
}  // namespace tarvo
