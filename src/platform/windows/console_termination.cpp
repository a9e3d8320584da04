// TerminationSignals on Windows: Ctrl+C and Ctrl+Break (noted as SIGINT) and the console's
// closing, logoff and shutdown (SIGTERM) are noted for the main thread, as the signals are on
// Linux (the class is declared beside the Linux handlers, platform/linux/termination_signals.h).
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/linux/termination_signals.h"

namespace tarvo {

namespace {

std::atomic<int> received{0};

BOOL WINAPI NoteTermination(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      received.store(SIGINT, std::memory_order_relaxed);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      received.store(SIGTERM, std::memory_order_relaxed);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void TerminationSignals::Install() {
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) SetConsoleCtrlHandler(NoteTermination, TRUE);
}

int TerminationSignals::Received() {
  return received.load(std::memory_order_relaxed);
}

void TerminationSignals::Clear() {
  received.store(0, std::memory_order_relaxed);
}

}  // namespace tarvo
