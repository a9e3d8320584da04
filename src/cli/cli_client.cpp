/*
 * Drives the command-line client's login and main-window start. The constructor chooses the
 * deployment, builds the run parts and the core, and turns each failure into a CliExit code.
 * Language choice, LogIn and StartMainWindow then feed the controllers from options, remembered
 * values or terminal prompts.
 */
#include "cli/cli_client.h"

#include <iostream>

#include "account/interface_language.h"
#include "account/login_controller.h"
#include "backends/deployment_choice.h"
#include "util/terminal.h"
#include "util/text.h"

namespace tarvo {

namespace {

// How often the loop looks at a condition that changes outside it.
constexpr int kLoopPollMs = 50;

// One line of standard input without echo when it is a terminal.
std::optional<std::string> ReadHiddenLine(std::ostream& prompt, const std::string& label) {
  // Without a terminal nothing is prompted or read, and the caller gets no line.
  if (!StandardInputIsTerminal()) return std::nullopt;
  prompt << label << std::flush;
  std::string line;
  bool read = false;
  {
    // HiddenTyping lives only for the read and ends before the newline is written, whether or not
    // a line was read.
    HiddenTyping hidden;
    read = static_cast<bool>(std::getline(std::cin, line));
  }
  prompt << std::endl;
  if (!read) return std::nullopt;
  return line;
}

std::optional<std::string> ReadVisibleLine(std::ostream& prompt, const std::string& label) {
  if (!StandardInputIsTerminal()) return std::nullopt;
  prompt << label << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

// Any other lang value, including an empty one, gives -1, meaning no language was chosen.
int LanguageEntryOf(const std::string& lang) {
  if (lang == "zh") return kEntrySimplified;
  if (lang == "en") return kEntryEnglish;
  if (lang == "tw") return kEntryTraditional;
  return -1;
}

CliClient::CliClient(const CliOptions& options, Console& console, const std::string& programFolder)
    : options_(options), console_(console), shell_(console), mainView_(console) {
  context_.session.programFolder = programFolder;
  try {
    context_.deployment = ChooseDeployment(options.deployFile, programFolder);
  } catch (const DeploymentError& e) {
    console_.err << "tarvo-cli: the deployment file cannot be used: " << e.what() << std::endl;
    throw CliExit{kCliExitBadUsage};
  }
  try {
    parts_ = std::make_unique<RunParts>(options.demo, options.demoDatabase, context_.deployment,
                                        context_.platform, scheduler_);
  } catch (const std::exception& e) {
    // A failed real start exits with the failure code; a failed demo start exits as bad usage.
    if (!options.demo) {
      console_.err << "tarvo-cli: the machine's backends cannot start: " << e.what() << std::endl;
      throw CliExit{kCliExitFailed};
    }
    console_.err << "tarvo-cli: the demo cannot start: " << e.what() << std::endl;
    throw CliExit{kCliExitBadUsage};
  }
  Platform& p = context_.platform;
  // Fill does not set the scheduler and shell, so they are set here, before the core is built from
  // the context.
  p.scheduler = &scheduler_;
  p.shell = &shell_;
  core_ = std::make_unique<ClientCore>(context_, mainView_);
  dialogs_ = std::make_unique<ConsoleAccountDialogs>(context_.session, shell_, console_);
  core_->UseAccountDialogs(*dialogs_);
}

CliClient::~CliClient() = default;

void CliClient::ChooseLanguageWithoutLogin() {
  int entry = LanguageEntryOf(options_.lang);
  if (entry < 0) {
    RememberedLogin remembered;
    try {
      parts_->remembered().Read(remembered);
    } catch (const std::exception&) {
      // A stored value of a wrong type leaves the default language.
    }
    // A remembered saveLang that is absent or not a number falls back to simplified.
    entry = ParseInt32(remembered.saveLang).value_or(kEntrySimplified);
  }
  context_.session.language = LangModeOfEntry(entry);
  core_->main().ApplyLanguage(context_.session.language);
}

std::string CliClient::PasswordToUse(const std::string& label) {
  if (options_.passwordFromStdin) {
    std::string line;
    std::getline(std::cin, line);
    return WithoutLineEnd(line);
  }
  return WithoutLineEnd(ReadHiddenLine(console_.out, label).value_or(""));
}

void CliClient::LogIn() {
  ConsoleWindowView view(console_);
  LoginController login({core_->service(), parts_->remembered(), core_->main(), *dialogs_, shell_},
                        view);
  if (auto hint = parts_->demoAccount()) login.SetAccountHint(*hint);
  login.OnCreate();
  // Applied after OnCreate, the language option overrides whatever OnCreate chose.
  if (int entry = LanguageEntryOf(options_.lang); entry >= 0) login.ChooseLanguage(entry);
  WindowState<LoginControl>& state = login.state();

  const std::string rememberedUser = state.Get(LoginControl::userNameEdit).text;
  std::string user = options_.user;
  if (user.empty()) user = rememberedUser;
  // The name comes from the option first, then the remembered name, then a visible prompt; with no
  // terminal it stays empty.
  if (user.empty())
    user = WithoutLineEnd(
        ReadVisibleLine(console_.out, state.Caption(LoginControl::userNameLabel)).value_or(""));
  login.EditUserName(user);

  // The remembered password belongs to the remembered name only.
  const bool rememberedPassword =
      user == rememberedUser && !state.Get(LoginControl::passwordEdit).text.empty();
  // With the stdin option a password is always read, even over a remembered one; otherwise the
  // remembered password is kept only for the remembered name.
  if (options_.passwordFromStdin || !rememberedPassword) {
    std::string password = PasswordToUse(state.Caption(LoginControl::passwordLabel));
    // An empty password is refused only when it could not have been typed: no stdin option and no
    // terminal.
    if (password.empty() && !options_.passwordFromStdin && !StandardInputIsTerminal()) {
      console_.err << "tarvo-cli: no password: give --password-stdin, or run on a terminal"
                   << std::endl;
      throw CliExit{kCliExitBadUsage};
    }
    login.EditPassword(password);
  }
  if (options_.remember) login.SetRememberPassword(true);

  login.LogIn();
  if (!context_.session.account.loggedIn) throw CliExit{kCliExitFailed};
}

void CliClient::StartMainWindow() {
  core_->AfterLogin();
  MainWindowController& main = core_->main();
  main.OnCreate();
  main.OnShow();
  // The scheduler runs, checking every 50 ms, until the lines' first show is done.
  scheduler_.RunUntil([this] { return context_.session.lines.firstShow == FirstShow::Done; },
                      kLoopPollMs);
}

}  // namespace tarvo
