#pragma once
// The windows of the command line: what a controller shows in a message box, a balloon or a
// question is printed on the terminal, one text a line, exactly as the window would show it.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "account/account_dialogs.h"
#include "app/main_window_controller.h"
#include "platform/shell.h"
#include "views/views.h"

namespace tarvo {

// Where the console views print: ordinary texts on `out`, warnings and errors on `err`.
struct Console {
  std::ostream& out;
  std::ostream& err;
  // Asks a yes/no question on the terminal; without a terminal the answer is No.
  std::function<bool(const std::string& question)> askYesNo;
};

// `text` without the control characters (but line breaks and tabs) that would let a text from
// the service move the cursor or change the terminal.
std::string TerminalText(std::string_view text);

// Asks `question` on standard input when it is a terminal; No otherwise.
bool AskOnTerminal(std::ostream& out, const std::string& question);

template <typename Base>
class ConsoleViewBase : public Base {
 public:
  explicit ConsoleViewBase(Console& console) : console_(console) {}

  void ShowMessage(MessageIcon icon, const std::string& text) override {
    const bool trouble = icon == MessageIcon::Warning || icon == MessageIcon::Error;
    (trouble ? console_.err : console_.out) << TerminalText(text) << std::endl;
  }
  bool AskYesNo(const std::string& text) override { return console_.askYesNo(TerminalText(text)); }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override { closed_ = true; }

  // Whether the controller closed its window.
  bool Closed() const { return closed_; }

 protected:
  Console& console_;

 private:
  bool closed_ = false;
};

using ConsoleWindowView = ConsoleViewBase<WindowView>;

// The main window: balloons are printed as "title: text"; the tray and the clipboard are the
// desktop's and do nothing here.
class ConsoleMainView : public ConsoleViewBase<MainWindowView> {
 public:
  using ConsoleViewBase::ConsoleViewBase;
  void ShowBalloon(const std::string& title, const std::string& text, int) override;
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
  void CopyToClipboard(const std::string&) override {}
  // The game choice is made with `connect --game`; the dialog's pages need a browser.
  void RunGameDialog(GameDialogController&) override {}
};

// Pages are printed for the user to open: a terminal has no browser.
class ConsoleShell : public Shell {
 public:
  explicit ConsoleShell(Console& console) : console_(console) {}
  void OpenUrl(const std::string& url) override;

 private:
  Console& console_;
};

// The account dialogs of the login and main windows. Registration, top-up and password change
// are web forms of the desktop client; the update prompt prints its explanation and the
// download address, and leaves the choice to the user (the login goes on).
class ConsoleAccountDialogs : public AccountDialogs {
 public:
  ConsoleAccountDialogs(Session& session, Shell& shell, Console& console)
      : session_(session), shell_(shell), console_(console) {}
  void ShowRegistration() override {}
  void ShowTopUp() override {}
  void ShowPasswordChange() override {}
  void ShowUpdatePrompt() override;

 private:
  Session& session_;
  Shell& shell_;
  Console& console_;
};

}  // namespace tarvo
