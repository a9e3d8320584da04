/*
 * Reads the product name, computer name and user SID text from the running machine and checks only
 * their form, not exact values.
 */
#include "platform/windows/windows_system_info.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(WindowsSystemInfoTest, ProductComputerAndUserAreRead) {
  WindowsSystemInfo info;
  const std::string product = info.OsProductName();
  ASSERT_GT(product.size(), 5u);
  EXPECT_EQ(product.substr(product.size() - 5), " (64)");
  const std::string computer = info.ComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_LE(computer.size(), 15u);
  // rfind from position 0 tests only for the SID prefix.
  EXPECT_EQ(info.UserSidText().rfind("S-1-", 0), 0u) << info.UserSidText();
}

}  // namespace
}  // namespace tarvo
