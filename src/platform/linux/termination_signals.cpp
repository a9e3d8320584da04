/*
 * Records the last SIGTERM, SIGINT or SIGHUP in a lock-free atomic that the handler only stores
 * to; the main thread polls it with Received and resets it with Clear. With SA_RESTART,
 * interrupted system calls resume.
 */
#include "platform/linux/termination_signals.h"

#include <atomic>
#include <csignal>

namespace tarvo {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler must not lock");

extern "C" void NoteTermination(int signal) {
  received.store(signal, std::memory_order_relaxed);
}

}  // namespace

void TerminationSignals::Install() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int TerminationSignals::Received() {
  return received.load(std::memory_order_relaxed);
}

void TerminationSignals::Clear() {
  received.store(0, std::memory_order_relaxed);
}

}  // namespace tarvo
