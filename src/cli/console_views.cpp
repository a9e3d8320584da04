/*
 * Prints the console views' texts on the terminal after passing each through TerminalText, and
 * asks yes/no questions on standard input.
 */
#include "cli/console_views.h"

#include <iostream>

#include "account/update_prompt.h"
#include "util/terminal.h"

namespace tarvo {

bool AskOnTerminal(std::ostream& out, const std::string& question) {
  // Without a terminal the question is not printed and the answer is No. End of input is also No,
  // and only an answer starting with y or Y counts as Yes.
  if (!StandardInputIsTerminal()) return false;
  out << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // C0 controls other than line feed and tab are dropped, and so is DEL; bytes of 0x80 and above
    // stay, so UTF-8 text passes whole.
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) continue;
    shown.push_back(c);
  }
  return shown;
}

void ConsoleMainView::ShowBalloon(const std::string& title, const std::string& text, int) {
  console_.out << TerminalText(title) << ": " << TerminalText(text) << std::endl;
}

void ConsoleShell::OpenUrl(const std::string& url) {
  console_.out << TerminalText(url) << std::endl;
}

void ConsoleAccountDialogs::ShowUpdatePrompt() {
  ConsoleWindowView view(console_);
  UpdatePromptController prompt(session_, shell_, view);
  prompt.OnShow();
  console_.out << TerminalText(prompt.state().Caption(UpdatePromptControl::explanationLabel))
               << std::endl;
  prompt.PostponeUpdate();
}

}  // namespace tarvo
