#pragma once
// Tests of the Linux backends run against the real kernel inside a network namespace of their
// own: nothing outside it (the machine's own routes, addresses and neighbours) is ever touched.
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tarvo::testing {

// Root with network namespaces available.
bool CanMakeNetns();

// Runs `body` in a forked child inside a fresh network namespace whose loopback is up. Failed
// expectations inside the child are printed by the child; the call returns whether the child
// finished without any. Use with TARVO_IN_NETNS below.
bool RunInNewNetns(const std::function<void()>& body);

// Runs a command line in the current network namespace (through /bin/sh; test use only) and
// returns its standard output; fails the test when it exits non-zero.
std::string Sh(const std::string& command);

// Both families' routes in every table of the current namespace, one a line, sorted: what a test
// compares before and after.
std::string RoutingTables();
// Same without failing: the exit status.
int ShStatus(const std::string& command);

}  // namespace tarvo::testing

#define TARVO_REQUIRE_NETNS()                                                                   \
  do {                                                                                          \
    if (!::tarvo::testing::CanMakeNetns()) GTEST_SKIP() << "needs root and network namespaces"; \
  } while (0)

// TARVO_IN_NETNS({ ... test body ... });
#define TARVO_IN_NETNS(...)                                       \
  do {                                                            \
    TARVO_REQUIRE_NETNS();                                        \
    EXPECT_TRUE(::tarvo::testing::RunInNewNetns([&] __VA_ARGS__)) \
        << "the part of the test inside the namespace failed";    \
  } while (0)
