#pragma once
// The command line's client: the deployment, the backends of the run (real, or the demo's
// simulated machine over its own reference service), the event loop, the client core over the
// console's main window, and the login and start-up work every command shares.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "account/remembered_login.h"
#include "app/client_core.h"
#include "backends/run_parts.h"
#include "cli/cli_options.h"
#include "cli/console_views.h"
#include "platform/linux/event_loop_scheduler.h"
#include "session/app_context.h"

namespace tarvo {

// A failure that ends the run with `exitCode` after its text was printed.
struct CliExit {
  int exitCode;
};

class CliClient {
 public:
  // Raises CliExit when the deployment file or the demo cannot be used.
  CliClient(const CliOptions& options, Console& console, const std::string& programFolder);
  ~CliClient();
  CliClient(const CliClient&) = delete;
  CliClient& operator=(const CliClient&) = delete;

  // The login window's work: the remembered values, the language, the name and password from
  // the options or the terminal, the login itself. Raises CliExit: 1 when the service refused
  // or failed, 2 when no password can be had.
  void LogIn();
  // The work after a login and the main window's first show, as the desktop client does it.
  void StartMainWindow();
  // The interface language without a login: --lang, else the remembered one.
  void ChooseLanguageWithoutLogin();

  EventLoopScheduler& scheduler() { return scheduler_; }
  AppContext& context() { return context_; }
  Session& session() { return context_.session; }
  ClientCore& core() { return *core_; }
  ConsoleMainView& mainView() { return mainView_; }
  const CliOptions& options() const { return options_; }
  Console& console() { return console_; }
  PlatformBackends& backends() { return parts_->backends(); }

 private:
  std::string PasswordToUse(const std::string& label);

  const CliOptions& options_;
  Console& console_;
  EventLoopScheduler scheduler_;
  AppContext context_;
  std::unique_ptr<RunParts> parts_;
  ConsoleShell shell_;
  ConsoleMainView mainView_;
  std::unique_ptr<ClientCore> core_;
  std::unique_ptr<ConsoleAccountDialogs> dialogs_;
};

// The entry-list index of a --lang value ("zh", "en", "tw"); -1 for none.
int LanguageEntryOf(const std::string& lang);

}  // namespace tarvo
