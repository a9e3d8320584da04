// The real-time scheduler of the command line: timers, posted work from other threads, and the
// rules for a handler that waits inside its own tick.
#include "platform/linux/event_loop_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvo {
namespace {

TEST(EventLoopSchedulerTest, TimersTickInRealTimeUntilStoppedAndARestartedCountStartsAgain) {
  EventLoopScheduler loop;
  std::vector<std::string> ticks;
  std::unique_ptr<Timer> fast, slow, once;
  fast = loop.CreateTimer("fast", 20, [&] { ticks.push_back("fast"); });
  slow = loop.CreateTimer("slow", 70, [&] { ticks.push_back("slow"); });
  once = loop.CreateTimer("once", 10, [&] {
    ticks.push_back("once");
    once->Stop();
  });
  EXPECT_FALSE(fast->Running());  // created stopped
  fast->Start();
  slow->Start();
  once->Start();
  loop.WaitPumping(150);
  const auto count = [&](const std::string& name) {
    return std::count(ticks.begin(), ticks.end(), name);
  };
  EXPECT_EQ(ticks.front(), "once");
  EXPECT_EQ(count("once"), 1);
  EXPECT_GE(count("fast"), 4);
  EXPECT_LE(count("fast"), 8);
  EXPECT_GE(count("slow"), 1);
  EXPECT_LE(count("slow"), 2);

  // A new interval on a running timer restarts its count: a timer re-armed faster than its
  // interval never ticks.
  ticks.clear();
  slow->SetInterval(60);
  fast->Stop();
  for (int i = 0; i < 4; ++i) {
    loop.WaitPumping(30);
    slow->SetInterval(i % 2 ? 60 : 61);
  }
  EXPECT_EQ(count("slow"), 0);
  EXPECT_EQ(count("fast"), 0);
}

TEST(EventLoopSchedulerTest, WorkPostedFromOtherThreadsRunsOnTheLoopInOrderAndWakesIt) {
  EventLoopScheduler loop;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::vector<int> ran;
  std::atomic<bool> offThread{false};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i)
      loop.Post([&, i] {
        if (std::this_thread::get_id() != loopThread) offThread = true;
        ran.push_back(i);
      });
  });
  poster.join();
  // A poll far longer than the test: only the posted work can end the wait.
  const auto started = EventLoopScheduler::Clock::now();
  loop.RunUntil([&] { return ran.size() == 100; }, 60000);
  EXPECT_LT(EventLoopScheduler::Clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(offThread);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(EventLoopSchedulerTest, AHandlerWaitingInsideItsTickIsNotEnteredAgainAndMayDestroyItsTimer) {
  EventLoopScheduler loop;
  int entered = 0, depth = 0, deepest = 0, others = 0, selfDestroyed = 0;
  std::unique_ptr<Timer> waiting, other, doomed;
  waiting = loop.CreateTimer("waiting", 10, [&] {
    ++entered;
    deepest = std::max(deepest, ++depth);
    loop.WaitPumping(60);  // six of its own intervals pass meanwhile
    --depth;
  });
  other = loop.CreateTimer("other", 10, [&] { ++others; });
  doomed = loop.CreateTimer("doomed", 5, [&] {
    ++selfDestroyed;
    doomed.reset();
  });
  waiting->Start();
  other->Start();
  doomed->Start();
  loop.WaitPumping(100);
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(entered, 1);
  EXPECT_LE(entered, 2);
  EXPECT_GE(others, 4);  // the other timer ticks while the handler waits
  EXPECT_EQ(selfDestroyed, 1);
  EXPECT_EQ(doomed, nullptr);
}

}  // namespace
}  // namespace tarvo
