// The windows' test program. Once the results are in, it ends at once: the web engine's own
// teardown at exit can wait on its helper processes for minutes on a busy machine, long after
// every test has passed. The temporary home the tests ran in is removed first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "qt_test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(tarvo::testing::TestHome(), ignored);
  std::fflush(nullptr);
  std::_Exit(result);
}
