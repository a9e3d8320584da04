/*
 * Reports whether standard input and output are terminals, and turns off echo on standard input
 * for the lifetime of a HiddenTyping object. The destructor restores only the saved local flags,
 * and only if the constructor changed them; TCSAFLUSH drops typed input not yet read.
 */
#include "util/terminal.h"

#include <termios.h>
#include <unistd.h>

namespace tarvo {

bool StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO);
}

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO);
}

HiddenTyping::HiddenTyping() {
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_ = mode.c_lflag;
  mode.c_lflag &= static_cast<tcflag_t>(~ECHO);
  changed_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

HiddenTyping::~HiddenTyping() {
  if (!changed_) return;
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  mode.c_lflag = static_cast<tcflag_t>(saved_);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
}

}  // namespace tarvo
