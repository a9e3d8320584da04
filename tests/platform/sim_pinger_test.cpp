/*
 * Tests SimPinger, which answers each ping from scripted answers per host. Script sets the answers
 * a host cycles through, ScriptDefault covers unscripted hosts, and UseDemoNetwork gives every
 * address a generated line. Under Timing::kVirtual a ping blocks until Advance moves the pinger's
 * clock to its due time. Tests therefore call AwaitInFlight to know that the pinging threads are
 * waiting before they advance. Interrupt ends a ping that is waiting and makes later pings end at
 * once.
 */
#include "platform/sim/sim_pinger.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace tarvo {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience(5000);  // how long a test waits for threads before failing

// The 56 is the payload size, as RecordsWhatWasAsked reads back; the 64 stays fixed, and only host
// and time-out vary.
PingRequest Request(std::string host, int timeoutMs = 4000) {
  return PingRequest{std::move(host), 56, 64, timeoutMs};
}

TEST(SimPingerTest, HostsAnswerAsScripted) {
  SimPinger pinger;
  pinger.Script("198.51.100.1", SimAnswer::Reply(100));
  pinger.Script("198.51.100.2", {SimAnswer::Reply(55), SimAnswer::NoReply(), SimAnswer::Reply(1)});
  pinger.Script("198.51.100.3", SimAnswer::Reply(1000));  // at the single test's time-out
  pinger.Script("line.example", SimAnswer::Reply(23));
  pinger.Script("bad.example", SimAnswer::Unresolved());
  pinger.Script("198.51.100.4", SimAnswer::Unreachable(7));
  struct Case {
    const char* host;
    int timeoutMs;
    PingOutcome outcome;
    int elapsedMs;
    const char* address;
  };
  const Case cases[] = {
      {"198.51.100.1", 4000, PingOutcome::kReply, 100, "198.51.100.1"},
      {"198.51.100.1", 100, PingOutcome::kTimedOut, 100, "198.51.100.1"},  // due at the time-out
      {"198.51.100.2", 4000, PingOutcome::kReply, 55, "198.51.100.2"},
      {"198.51.100.2", 4000, PingOutcome::kTimedOut, 4000, "198.51.100.2"},
      {"198.51.100.2", 4000, PingOutcome::kReply, 1, "198.51.100.2"},
      {"198.51.100.2", 4000, PingOutcome::kReply, 55, "198.51.100.2"},  // from the first again
      {"198.51.100.3", 1000, PingOutcome::kTimedOut, 1000, "198.51.100.3"},
      {"line.example", 1000, PingOutcome::kReply, 23, ""},
      {"bad.example", 1000, PingOutcome::kUnresolved, 0, ""},
      {"198.51.100.4", 1000, PingOutcome::kIcmpError, 7, "198.51.100.4"},
      {"203.0.113.9", 4000, PingOutcome::kTimedOut, 4000, "203.0.113.9"},  // unscripted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    PingResult result = pinger.Ping(Request(c.host, c.timeoutMs));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.ElapsedMs(), c.elapsedMs);
    EXPECT_EQ(result.address, c.address);
  }
  // Every ping to the host is counted, whatever its outcome.
  EXPECT_EQ(pinger.PingsTo("198.51.100.2"), 4u);

  // Unscripted hosts now reply at once instead of timing out.
  pinger.ScriptDefault(SimAnswer::Reply(0));
  EXPECT_EQ(pinger.Ping(Request("203.0.113.9")).ElapsedMs(), 0);
}

TEST(SimPingerTest, RecordsWhatWasAsked) {
  SimPinger pinger;
  pinger.Ping(Request("198.51.100.1"));
  // Only pings after recording is switched on are kept, so the first ping is absent.
  pinger.RecordRequests(true);
  pinger.Ping(PingRequest{"198.51.100.2", 32, 64, 1000});
  auto requests = pinger.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].host, "198.51.100.2");
  EXPECT_EQ(requests[0].payloadBytes, 32);
  EXPECT_EQ(requests[0].timeoutMs, 1000);
}

TEST(SimPingerTest, VirtualTimeReleasesEachPingWhenDue) {
  SimPinger pinger(SimPinger::Timing::kVirtual);
  pinger.Script("198.51.100.1", SimAnswer::Reply(100));
  pinger.Script("198.51.100.2", SimAnswer::Reply(300));
  auto fast = std::async(std::launch::async, [&] { return pinger.Ping(Request("198.51.100.1")); });
  auto slow = std::async(std::launch::async, [&] { return pinger.Ping(Request("198.51.100.2")); });
  auto silent =
      std::async(std::launch::async, [&] { return pinger.Ping(Request("198.51.100.3", 4000)); });
  // All three threads must be blocked in Ping before the clock moves, or an advance could land
  // before a ping had started.
  ASSERT_TRUE(pinger.AwaitInFlight(3, kPatience));

  // At 99 ms nothing is due; one more millisecond releases the 100 ms reply.
  pinger.Advance(99);
  EXPECT_EQ(pinger.InFlight(), 3u);
  pinger.Advance(1);
  EXPECT_EQ(fast.get().ElapsedMs(), 100);
  ASSERT_TRUE(pinger.AwaitInFlight(2, kPatience));
  // This brings the clock to 3999 ms: the 300 ms reply has been released, while the silent host
  // stays in flight until its 4000 ms time-out.
  pinger.Advance(3899);
  EXPECT_EQ(slow.get().outcome, PingOutcome::kReply);
  ASSERT_TRUE(pinger.AwaitInFlight(1, kPatience));
  pinger.Advance(1);
  PingResult timedOut = silent.get();
  EXPECT_EQ(timedOut.outcome, PingOutcome::kTimedOut);
  EXPECT_EQ(timedOut.ElapsedMs(), 4000);
  EXPECT_EQ(pinger.NowMs(), 4000u);
}

TEST(SimPingerTest, InterruptEndsWaitingAndLaterPings) {
  // In both modes the reply would take 60000 ms within a 120000 ms time-out, so only Interrupt can
  // end the wait.
  for (auto timing : {SimPinger::Timing::kVirtual, SimPinger::Timing::kRealSleep}) {
    SimPinger pinger(timing);
    pinger.Script("198.51.100.1", SimAnswer::Reply(60000));
    auto waiting = std::async(std::launch::async,
                              [&] { return pinger.Ping(Request("198.51.100.1", 120000)); });
    ASSERT_TRUE(pinger.AwaitInFlight(1, kPatience));
    pinger.Interrupt();
    EXPECT_EQ(waiting.get().outcome, PingOutcome::kInterrupted);
    // The interrupt lasts: a later ping returns kInterrupted too.
    EXPECT_EQ(pinger.Ping(Request("198.51.100.1")).outcome, PingOutcome::kInterrupted);
  }
}

TEST(SimPingerTest, ManyThreadsShareOneScriptWithoutLosingATurn) {
  constexpr int kThreads = 40;
  constexpr int kPingsEach = 25;
  SimPinger pinger;
  // 40 threads of 25 pings take 1000 turns from a four-answer cycle. Each answer must come exactly
  // 250 times, the NoReply turn showing as the 1000 ms time-out, so no turn is lost or taken
  // twice.
  pinger.Script("198.51.100.1", {SimAnswer::Reply(1), SimAnswer::Reply(2), SimAnswer::Reply(3),
                                 SimAnswer::NoReply()});
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPingsEach; ++i)
        seen[t].push_back(pinger.Ping(Request("198.51.100.1", 1000)).ElapsedMs());
    });
  }
  for (auto& thread : threads) thread.join();
  std::map<int, int> counts;
  for (const auto& list : seen) {
    for (int ms : list) ++counts[ms];
  }
  const int quarter = kThreads * kPingsEach / 4;
  EXPECT_EQ(counts,
            (std::map<int, int>{{1, quarter}, {2, quarter}, {3, quarter}, {1000, quarter}}));
}

TEST(SimPingerTest, DemoNetworkIsVariedBelievableAndRepeatable) {
  // Two separate pingers must give the same outcome and time for every ping, so the demo network
  // is repeatable.
  SimPinger first, second;
  first.UseDemoNetwork();
  second.UseDemoNetwork();
  std::set<int> bases;
  int silentHosts = 0;
  for (const char* range : {"198.51.100.", "203.0.113."}) {
    for (int host = 1; host <= 254; ++host) {
      std::string address = range + std::to_string(host);
      int replies = 0, low = 1 << 30, high = 0;
      for (int i = 0; i < 20; ++i) {
        PingResult a = first.Ping(Request(address)), b = second.Ping(Request(address));
        ASSERT_EQ(a.outcome, b.outcome) << address;
        ASSERT_EQ(a.elapsed, b.elapsed) << address;
        if (!a.Replied()) continue;
        ++replies;
        low = std::min(low, a.ElapsedMs());
        high = std::max(high, a.ElapsedMs());
      }
      if (replies == 0) {
        ++silentHosts;
        continue;
      }
      // A replying host may lose at most 5 of its 20 pings.
      EXPECT_GE(replies, 15) << address;  // the odd lost ping, no more
      EXPECT_GE(low, 5) << address;
      EXPECT_LE(high, 250) << address;
      // The spread may reach a quarter of the lowest time plus 4, for example 14 ms at a 40 ms
      // low.
      EXPECT_LE(high - low, low / 4 + 4) << address << ": jitter, not a different line";
      // Lowest times are grouped by tens of milliseconds; at least 15 groups must be used.
      bases.insert(low / 10);
    }
  }
  EXPECT_GE(bases.size(), 15u) << "latencies spread over the whole range";
  // 508 addresses in all; with integer division, between 13 and 83 of them must be silent.
  EXPECT_GT(silentHosts, 508 / 40);
  EXPECT_LT(silentHosts, 508 / 6);
}

}  // namespace
}  // namespace tarvo
