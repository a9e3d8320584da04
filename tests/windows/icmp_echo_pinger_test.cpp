// Pings through the system's ICMP service, to loopback only.
#include "platform/windows/icmp_echo_pinger.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(IcmpEchoPingerTest, LoopbackAnswersAndBadRequestsAreNamed) {
  IcmpEchoPinger pinger;
  PingResult reply = pinger.Ping({"127.0.0.1", 56, 64, 2000});
  EXPECT_EQ(reply.outcome, PingOutcome::kReply);
  EXPECT_EQ(reply.address, "127.0.0.1");
  EXPECT_LT(reply.ElapsedMs(), 2000);

  // An empty host name never resolves, so it comes back as kUnresolved.
  EXPECT_EQ(pinger.Ping({"", 56, 64, 100}).outcome, PingOutcome::kUnresolved);
  // A TTL of 0 ends as kFailed and carries a nonzero error number.
  PingResult badTtl = pinger.Ping({"127.0.0.1", 56, 0, 100});
  EXPECT_EQ(badTtl.outcome, PingOutcome::kFailed);
  EXPECT_NE(badTtl.error, 0);

  // The interrupt is still in effect on the next call, so even a loopback ping reports
  // kInterrupted instead of a reply.
  pinger.Interrupt();
  EXPECT_EQ(pinger.Ping({"127.0.0.1", 56, 64, 2000}).outcome, PingOutcome::kInterrupted);
}

}  // namespace
}  // namespace tarvo
