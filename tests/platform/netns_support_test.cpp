/*
 * Checks that TARVO_IN_NETNS runs its block in a network namespace of its own: a veth pair made
 * inside shows there and eth0 does not, and afterwards the outer link count is unchanged and tv0
 * is absent.
 */
#include <gtest/gtest.h>

#include "support/netns.h"

namespace tarvo {
namespace {

TEST(NetnsSupportTest, TheChildSeesOnlyItsOwnNamespace) {
  std::string outside = testing::Sh("ip -o link show | wc -l");
  TARVO_IN_NETNS({
    testing::Sh("ip link add tv0 type veth peer name tv1");
    std::string links = testing::Sh("ip -o link show");
    EXPECT_NE(links.find("tv0"), std::string::npos);
    EXPECT_EQ(testing::ShStatus("ip link show eth0 >/dev/null 2>&1"), 1);
  });
  EXPECT_EQ(testing::Sh("ip -o link show | wc -l"), outside);
  EXPECT_NE(testing::ShStatus("ip link show tv0 >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace tarvo
