#include "ui/client_app.h"

#include <unistd.h>
#include <QApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "account/account_checks.h"
#include "account/account_keys.h"
#include "account/interface_language.h"
#include "account/remembered_login.h"
#include "app/app_context.h"
#include "app/texts.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/libsecret_store.h"
#include "platform/linux/linux_system_info.h"
#include "platform/sim/fixed_system_info.h"
#include "ui/default_deployment.h"
#include "ui/demo_environment.h"
#include "ui/login_dialog.h"
#include "ui/main_window_standin.h"
#include "ui/pumping_http_client.h"
#include "ui/qt_account_dialogs.h"
#include "ui/qt_scheduler.h"
#include "ui/qt_shell.h"
#include "ui/qt_views.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDeployFileName = "deploy.ini";
constexpr const char* kDemoSecretName = "demo password";
constexpr int kMainShowDelayMs = 100;

std::atomic<bool> interrupted{false};
extern "C" void NoteInterrupt(int) {
  interrupted = true;
}

// The demo ends cleanly on Ctrl+C or SIGTERM, so its temporary folder goes with it. The web
// engine installs handlers of its own when it starts, so ours are set again on every poll.
void EndDemoOnInterrupt(QTimer& poll) {
  constexpr int kPollMs = 200;
  QObject::connect(&poll, &QTimer::timeout, [] {
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
    if (interrupted) QCoreApplication::exit(kExitOk);  // leaves every running event loop
  });
  poll.start(kPollMs);
}

void Refuse(const std::string& message) {
  std::cerr << "tarvo-client: " << message << "\n";
  ShowMessageBox(nullptr, kLangUnset, MessageIcon::Error, message);
}

// Everything the windows share, alive until the program ends.
class Client {
 public:
  Client(AppContext& context, bool demo)
      : context_(context),
        settings_(
            demo ? DemoEnvironment::SettingsDir() / FileSettingsStore::kUserFileName
                 : FileSettingsStore::DefaultUserDir() / FileSettingsStore::kUserFileName,
            demo ? DemoEnvironment::SettingsDir() / FileSettingsStore::kMachineFileName
                 : FileSettingsStore::DefaultMachineDir() / FileSettingsStore::kMachineFileName),
        pumpingHttp_(curl_, scheduler_),
        service_(pumpingHttp_, context.session, context.deployment),
        remembered_(settings_, secrets_, demo ? kDemoSecretName : kPasswordSecretName),
        dialogs_(
            service_, SystemIdentity(demo), [] { return std::string(); }, shell_) {
    Platform& p = context.platform;
    p.scheduler = &scheduler_;
    p.settings = &settings_;
    p.secrets = &secrets_;
    p.http = &pumpingHttp_;
    p.shell = &shell_;
    p.system = demo ? static_cast<SystemInfo*>(&fixedSystem_) : &linuxSystem_;
  }

  // The main window's creation: caption, the login window, then it lives only after a login.
  int Run(std::optional<AccountHint> hint) {
    Session& session = context_.session;
    SetMainTextsBeforeChoice(mainState_);
    MainWindowStandin mainWindow(mainState_, session, dialogs_);
    AccountChecks checks(scheduler_, service_, mainState_, mainWindow);
    mainState_.SetCaption(MainControl::frmmain, ApplicationTitle(session.LangMode));
    {
      LoginDialog login({service_, remembered_, mainState_, dialogs_, shell_,
                         [&checks] { checks.StartVersionCheck(); }},
                        session, hint);
      login.exec();
    }
    if (!session.LoginOk) return kExitOk;

    mainState_.SetCaption(MainControl::RzTrayIcon1, mainState_.Caption(MainControl::frmmain));
    // The main window's one-shot first-show work.
    std::unique_ptr<Timer> mainshow;
    mainshow = scheduler_.CreateTimer("mainshow", kMainShowDelayMs, [this, &mainshow] {
      mainshow->Stop();
      if (context_.session.MainShowPending == "2")
        DeriveCheckKeys(context_.session, context_.deployment);
      context_.session.MainShowPending = "1";
    });
    session.MainShowPending = "2";
    mainWindow.show();
    mainshow->Start();
    return QApplication::exec();
  }

 private:
  SystemInfo& SystemIdentity(bool demo) {
    return demo ? static_cast<SystemInfo&>(fixedSystem_) : linuxSystem_;
  }

  AppContext& context_;
  FileSettingsStore settings_;
  LibsecretStore secrets_;
  CurlHttpClient curl_;
  QtScheduler scheduler_;
  PumpingHttpClient pumpingHttp_;
  ServiceClient service_;
  RememberedLoginStore remembered_;
  QtShell shell_;
  LinuxSystemInfo linuxSystem_;
  FixedSystemInfo fixedSystem_;
  QtAccountDialogs dialogs_;
  WindowState<MainControl> mainState_;
};

}  // namespace

ClientOptions ParseClientOptions(const QStringList& arguments) {
  ClientOptions options;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--demo") {
      options.demo = true;
    } else if (a == "--deploy") {
      if (i + 1 >= arguments.size()) {
        options.error = "--deploy needs a file name";
        return options;
      }
      options.deployFile = fs::path(ToStdString(arguments[++i]));
    } else if (a.startsWith("--deploy=")) {
      options.deployFile =
          fs::path(ToStdString(a.mid(static_cast<int>(std::string_view("--deploy=").size()))));
    } else {
      options.error = "unknown option " + ToStdString(a) + " (known: --demo, --deploy FILE)";
      return options;
    }
  }
  return options;
}

Deployment ChooseDeployment(const ClientOptions& options, const fs::path& programFolder) {
  if (options.deployFile) return LoadDeployment(*options.deployFile);
  fs::path beside = programFolder / kDeployFileName;
  if (fs::exists(beside)) return LoadDeployment(beside);
  return ParseDeployment(BuiltInDeploymentText(), "built-in deploy.example.ini");
}

namespace {
// The web engine's sandbox refuses to run as root; then it runs without it, and says so.
void AllowWebEngineAsRoot() {
  if (::geteuid() != 0 || std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) return;
  std::cerr
      << "tarvo-client: running as root, so the embedded pages run without the browser sandbox\n";
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}
}  // namespace

int RunClient(int argc, char** argv) {
  AllowWebEngineAsRoot();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName("tarvo-client");

  AppContext context;
  context.session.ExeDir = ToStdString(QCoreApplication::applicationDirPath()) + "/";

  ClientOptions options = ParseClientOptions(QApplication::arguments());
  if (!options.error.empty()) {
    Refuse(options.error);
    return kExitBadStart;
  }
  try {
    context.deployment = ChooseDeployment(options, context.session.ExeDir);
  } catch (const DeploymentError& e) {
    Refuse(std::string("The deployment file cannot be used: ") + e.what());
    return kExitBadStart;
  }

  std::unique_ptr<DemoEnvironment> demo;
  std::optional<AccountHint> hint;
  if (options.demo) {
    try {
      demo = std::make_unique<DemoEnvironment>(context.deployment);
    } catch (const std::exception& e) {
      Refuse(std::string("The demo cannot start: ") + e.what());
      return kExitBadStart;
    }
    hint = AccountHint{DemoEnvironment::UserName(), DemoEnvironment::Password()};
  }
  QTimer interruptPoll;
  if (demo) EndDemoOnInterrupt(interruptPoll);

  Client client(context, options.demo);
  return client.Run(hint);
}

}  // namespace tarvo
