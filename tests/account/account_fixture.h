#pragma once
// The parts every account controller test needs: the service conventions over real HTTP to
// stand-in hosts on loopback (the primary check host, the service host it names, and the
// fallback host), simulated settings and secrets, virtual time, and the main window's
// controller over a recording view (the login fills it; its timers carry the account checks).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "account/account_checks.h"
#include "account/account_dialogs.h"
#include "account/login_controller.h"
#include "account/update_prompt.h"
#include "platform/linux/curl_http_client.h"
#include "platform/sim/memory_secret_store.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_shell.h"
#include "platform/sim/virtual_scheduler.h"
#include "protocol/endpoints.h"
#include "support/canned_service.h"
#include "support/main_window_fixture.h"
#include "support/recording_views.h"
#include "support/temp_dir.h"

namespace tarvo::testing {

// Dialogs that record their openings; the update prompt runs its real controller and presses
// the button the test chose.
class ScriptedDialogs : public RecordingDialogs {
 public:
  enum class UpdateAnswer { Later, Download };
  ScriptedDialogs(Session& session, Shell& shell) : session_(session), shell_(shell) {}

  void ShowUpdatePrompt() override {
    RecordingDialogs::ShowUpdatePrompt();
    RecordingWindowView view;
    UpdatePromptController prompt(session_, shell_, view);
    prompt.OnShow();
    if (updateAnswer == UpdateAnswer::Download)
      prompt.DownloadUpdate();
    else
      prompt.PostponeUpdate();
  }

  UpdateAnswer updateAnswer = UpdateAnswer::Later;

 private:
  Session& session_;
  Shell& shell_;
};

// An HTTP client that lets window events through while a request waits, as the windows' own
// client does: `whileWaiting` runs once inside each request (not inside a request it starts
// itself), before the request goes out.
class EventsWhileWaiting : public HttpClient {
 public:
  explicit EventsWhileWaiting(HttpClient& inner) : inner_(inner) {}
  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) override {
    Events();
    return inner_.Get(url, options);
  }
  HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                        const HttpRequestOptions& options) override {
    Events();
    return inner_.PostForm(url, fields, options);
  }
  std::function<void()> whileWaiting;

 private:
  void Events() {
    if (!whileWaiting || inEvents_) return;
    inEvents_ = true;
    whileWaiting();
    inEvents_ = false;
  }
  HttpClient& inner_;
  bool inEvents_ = false;
};

// A bootstrap line naming `serviceHost`.
inline std::string BootstrapLine(const std::string& serviceHost,
                                 const std::string& update = "19.9-1-1",
                                 const std::string& url = "(http://downloads.example/tarvo.exe)") {
  return "203.0.113.7-198.51.100.9|" + update + "|" + serviceHost + "|" + url + "|2";
}

class AccountFixture : public ::testing::Test {
 protected:
  AccountFixture()
      : deployment_(MakeDeployment()),
        service_(http_, session_, deployment_),
        remembered_(settings_, secrets_),
        dialogs_(session_, shell_),
        mainWindow_(world_.app, mainView_, world_.gameRoutes),
        checks_(mainView_, mainWindow_.state(), service_) {
    mainWindow_.UseAccountChecks(&checks_);
    check_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort()));
    for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional}) {
      server_.Reply(endpoints::LanguageVariant(endpoints::kLogin, lang), "2026-12-31");
      server_.Reply(endpoints::LanguageVariant(endpoints::kLineList, lang), "[香港]\nline1=a\n");
    }
  }

  Deployment& MakeDeployment() {
    Deployment& d = world_.app.deployment;
    d.primaryCheckHost = check_.HostAndPort();
    d.fallbackServiceHost = fallback_.HostAndPort();
    d.accountHost = fallback_.HostAndPort();
    return d;
  }

  LoginController& Login() {
    if (!login_) {
      login_ = std::make_unique<LoginController>(
          LoginController::Parts{service_, remembered_, mainWindow_, dialogs_, shell_}, loginView_);
      login_->OnCreate();
    }
    return *login_;
  }

  // Types the name and password and presses the login button.
  void LogIn(const std::string& user = "demo", const std::string& password = "demo2026") {
    LoginController& login = Login();
    login.EditUserName(user);
    login.EditPassword(password);
    login.LogIn();
  }

  const WindowState<LoginControl>& LoginState() { return Login().state(); }

  CannedService check_, server_, fallback_;
  MainWindowWorld world_;
  Deployment& deployment_;
  CurlHttpClient& http_ = world_.http;
  Session& session_ = world_.app.session;
  ServiceClient service_;
  MemorySettingsStore& settings_ = world_.settings;
  MemorySecretStore secrets_;
  RememberedLoginStore remembered_;
  RecordingShell shell_;
  ScriptedDialogs dialogs_;
  VirtualScheduler& scheduler_ = world_.scheduler;
  RecordingMainView mainView_;
  MainWindowController mainWindow_;
  WindowState<MainControl>& main_ = mainWindow_.state();
  AccountChecks checks_;
  RecordingWindowView loginView_;
  std::unique_ptr<LoginController> login_;
};

}  // namespace tarvo::testing
