// tarvo-service: the reference account-and-line service and its administration.
#include <unistd.h>
#include <csignal>
#include <iostream>

#include "admin_commands.h"

namespace {

// SIGINT and SIGTERM are blocked before any thread starts, so only the main thread takes them,
// in WaitForShutdownSignal.
sigset_t ShutdownSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

void WaitForShutdownSignal() {
  sigset_t signals = ShutdownSignals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t signals = ShutdownSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvo::service::AdminIo io{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1,
                             WaitForShutdownSignal};
  return tarvo::service::RunAdminCommand(args, io);
}
