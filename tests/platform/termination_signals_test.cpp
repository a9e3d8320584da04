/*
 * Installs the handlers, then raises SIGTERM, SIGINT and SIGHUP in turn, expecting each number to
 * be recorded instead of ending the process, and restores the default actions afterwards.
 */
#include "platform/linux/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tarvo {
namespace {

TEST(TerminationSignalsTest, EachSignalIsNotedInsteadOfEndingTheProcess) {
  TerminationSignals::Install();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    TerminationSignals::Clear();
    EXPECT_EQ(TerminationSignals::Received(), 0);
    ASSERT_EQ(std::raise(signal), 0);
    EXPECT_EQ(TerminationSignals::Received(), signal);
  }
  TerminationSignals::Clear();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
}

}  // namespace
}  // namespace tarvo
