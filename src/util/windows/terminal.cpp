/*
 * Reports whether stdin or stdout is a terminal via _isatty. Typing is hidden by clearing
 * ENABLE_ECHO_INPUT, and the destructor restores the saved mode only if that change succeeded.
 */
#include "util/terminal.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace tarvo {

bool StandardInputIsTerminal() {
  return ::_isatty(_fileno(stdin));
}

bool StandardOutputIsTerminal() {
  return ::_isatty(_fileno(stdout));
}

HiddenTyping::HiddenTyping() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  saved_ = mode;
  changed_ = SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

HiddenTyping::~HiddenTyping() {
  if (changed_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(saved_));
}

}  // namespace tarvo
