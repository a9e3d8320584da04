#pragma once
// The client program: options, deployment, platform backends and the start-up order of the
// windows.
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/login_controller.h"
#include "account/remembered_login.h"
#include "app/client_core.h"
#include "backends/deployment_choice.h"
#include "backends/run_parts.h"
#include "platform/linux/x11_hotkeys.h"
#include "protocol/deployment.h"
#include "session/app_context.h"
#include "ui/main_window.h"
#include "ui/pages_browser_data.h"
#include "ui/pumping_http_client.h"
#include "ui/qt_account_dialogs.h"
#include "ui/qt_scheduler.h"
#include "ui/qt_shell.h"
#include "ui/speed_test_dialog.h"

namespace tarvo {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadStart = 2;  // a bad option or deployment file, or no demo

struct ClientOptions {
  bool demo = false;
  std::optional<std::filesystem::path> deployFile;
  std::string error;  // a bad command line, named
};

// "--demo", "--deploy FILE" (or "--deploy=FILE"); the first argument is the program.
ClientOptions ParseClientOptions(const QStringList& arguments);

// Everything the windows share, alive until the program ends: the backends of the run (real, or
// the demo's simulated machine), the windows' scheduler, HTTP client and shell, the core, the
// main window and the account dialogs. The main window is created hidden, before the login
// window, so that the language chosen there relabels it; it is shown only after a login.
class Client {
 public:
  // `context.deployment` is the one to use; the demo keeps its settings under its own folder.
  Client(AppContext& context, bool demo);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The login window, modal (`hint`: an account shown in its progress line); true once a login
  // succeeded.
  bool LogIn(const std::optional<AccountHint>& hint);
  // After a login: the main window's creation work, then its first show, which starts its
  // one-shot work 100 ms later.
  void ShowMainWindow();
  // The whole start-up: LogIn, then, after a login, the main window and the event loop until it
  // closes. Returns the process exit code.
  int Run(const std::optional<AccountHint>& hint);

  // What ends the program once the restore ran (the window closed, or a termination signal):
  // by default the event loops end; the program itself ends the process at once, so no
  // handler waiting in a nested loop runs on after the restore.
  void SetEnd(std::function<void()> end) { end_ = std::move(end); }
  // The restore, then the end.
  void Terminate();

  ClientCore& core() { return *core_; }
  MainWindow& mainWindow() { return *window_; }
  PlatformBackends& backends() { return parts_->backends(); }
  RunParts& parts() { return *parts_; }

 private:
  AppContext& context_;
  std::function<void()> end_;
  QtScheduler scheduler_;
  std::unique_ptr<RunParts> parts_;
  std::unique_ptr<PumpingHttpClient> http_;
  QtShell shell_;
  PagesBrowserData browser_;
  std::unique_ptr<X11Hotkeys> hotkeys_;
  // Destroyed in reverse order: the dialogs and the window before the core they use.
  std::unique_ptr<ClientCore> core_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtAccountDialogs> dialogs_;
  std::unique_ptr<SpeedTestDialog> speedTest_;
};

// Runs the client; returns the process exit code.
int RunClient(int argc, char** argv);

}  // namespace tarvo
