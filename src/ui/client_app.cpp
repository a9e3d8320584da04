#include "ui/client_app.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/linux/termination_signals.h"
#include "ui/login_dialog.h"
#include "ui/page_view.h"
#include "ui/qt_views.h"
#include "ui/settings_window.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

// SIGTERM, SIGINT and SIGHUP end the program as the main window's close does: the restore gives
// the routing table back, then the program ends. A library may install handlers of its own, so
// ours are set again on every poll.
void EndOnTerminationSignal(QTimer& poll, Client& client) {
  constexpr int kPollMs = 200;
  TerminationSignals::Install();
  QObject::connect(&poll, &QTimer::timeout, [&client] {
    TerminationSignals::Install();
    if (TerminationSignals::Received()) client.Terminate();
  });
  poll.start(kPollMs);
}

void Refuse(const std::string& message) {
  std::cerr << "tarvo-client: " << message << "\n";
  ShowMessageBox(nullptr, kLangUnset, MessageIcon::Error, message);
}

}  // namespace

Client::Client(AppContext& context, bool demo)
    : context_(context), end_([] { QCoreApplication::exit(kExitOk); }) {
  Platform& p = context.platform;
  parts_ = std::make_unique<RunParts>(demo, std::nullopt, context.deployment, p, scheduler_);
  PlatformBackends& backends = parts_->backends();
  http_ = std::make_unique<PumpingHttpClient>(backends.http(), scheduler_);
  p.scheduler = &scheduler_;
  p.http = http_.get();
  p.shell = &shell_;
  p.browser = &browser_;
  // The IP-change hot key is a key grab on the user's own X display, in the demo too.
  hotkeys_ = std::make_unique<X11Hotkeys>(scheduler_);
  p.hotkeys = hotkeys_.get();

  window_ = std::make_unique<MainWindow>();
  core_ = std::make_unique<ClientCore>(context, *window_);
  dialogs_ = std::make_unique<QtAccountDialogs>(
      core_->service(), *p.system, [this] { return core_->GatewayMac(); }, shell_);
  core_->UseAccountDialogs(*dialogs_);
  core_->UseSettingsWindow([this](SettingsController& settings) {
    SettingsWindow window(settings, window_.get());
    window.exec();
  });
  core_->UseMainWindowOrigin([this] {
    QPoint corner = window_->geometry().topLeft();
    return WindowPoint{corner.x(), corner.y()};
  });
  speedTest_ =
      std::make_unique<SpeedTestDialog>(core_->latency().dialog(), context.session, window_.get());
  window_->Attach(core_->main());
  // Closing the main window ends the program, also when it closes from the tray while hidden.
  QObject::connect(window_.get(), &MainWindow::closed, [this] { end_(); });
}

void Client::Terminate() {
  core_->shutdown().RestoreSequence();
  end_();
}

Client::~Client() = default;

bool Client::LogIn(const std::optional<AccountHint>& hint) {
  LoginDialog login({core_->service(), parts_->remembered(), core_->main(), *dialogs_, shell_},
                    context_.session, hint);
  login.exec();
  return context_.session.account.loggedIn;
}

void Client::ShowMainWindow() {
  core_->AfterLogin();
  core_->main().OnCreate();
  window_->show();
}

int Client::Run(const std::optional<AccountHint>& hint) {
  if (!LogIn(hint)) return kExitOk;  // the main window never lives without a login
  ShowMainWindow();
  return QApplication::exec();
}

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

int RunClient(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("tarvo-client");

  AppContext context;
  context.session.programFolder = ToStdString(QCoreApplication::applicationDirPath()) + "/";

  ClientOptions options = ParseClientOptions(QApplication::arguments());
  if (!options.error.empty()) {
    Refuse(options.error);
    return kExitBadStart;
  }
  try {
    context.deployment = ChooseDeployment(options.deployFile, context.session.programFolder);
  } catch (const DeploymentError& e) {
    Refuse(std::string("The deployment file cannot be used: ") + e.what());
    return kExitBadStart;
  }

  std::unique_ptr<Client> client;
  try {
    client = std::make_unique<Client>(context, options.demo);
  } catch (const std::exception& e) {
    if (!options.demo) throw;
    Refuse(std::string("The demo cannot start: ") + e.what());
    return kExitBadStart;
  }
  // After the restore nothing else runs: the demo's service and temporary folder go, then the
  // process ends with exit code 0.
  client->SetEnd([&client] {
    client->parts().EndDemo();
    PagesProcess::RemoveProfileFolder();
    std::fflush(nullptr);
    std::_Exit(kExitOk);
  });
  QTimer terminationPoll;
  EndOnTerminationSignal(terminationPoll, *client);
  return client->Run(client->parts().demoAccount());
}

}  // namespace tarvo
