/*
 * Exercises the simulated scheduler. Timers run on virtual milliseconds moved on by Advance, and
 * each tick can be recorded as a name and time. WaitPumping moves time forward while still
 * delivering other timers. Post queues work from other threads for the thread that pumps.
 */
#include "platform/sim/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvo {
namespace {

TEST(VirtualSchedulerTest, TimersTickInOrderOnVirtualTime) {
  VirtualScheduler scheduler;
  scheduler.RecordTicks(true);
  auto fast = scheduler.CreateTimer("linkStatus", 1000, [] {});
  auto slow = scheduler.CreateTimer("statusReport", 218000, [] {});
  fast->Start();
  slow->Start();
  scheduler.Advance(218000);
  // 218 ticks of the 1000 ms timer plus one tick of the 218000 ms timer make 219 entries.
  EXPECT_EQ(scheduler.Ticks().size(), 219u);
  EXPECT_EQ(scheduler.Ticks().back(),
            "statusReport@218000");  // same moment: created later, runs later
  EXPECT_EQ(scheduler.TickMs(), 218000u);
}

TEST(VirtualSchedulerTest, StartStopIntervalAndSelfStop) {
  VirtualScheduler scheduler;
  int ticks = 0;
  std::unique_ptr<Timer> once;
  once = scheduler.CreateTimer("linkCheck", 17000, [&] {
    ++ticks;
    once->Stop();
  });
  once->Start();
  once->Start();  // no restart
  scheduler.Advance(16999);
  EXPECT_EQ(ticks, 0);
  // The handler stops its own timer, so 100000 more milliseconds bring one tick rather than
  // several.
  scheduler.Advance(100000);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(once->Running());

  int changed = 0;
  auto timer = scheduler.CreateTimer("autoIpChange", 30000, [&] { ++changed; });
  timer->Start();
  scheduler.Advance(20000);
  // 20000 ms had passed, yet nothing fires at 30000; the next tick lands a full 40000 ms after
  // SetInterval, at 60000.
  timer->SetInterval(40000);  // restarts the count
  scheduler.Advance(39999);
  EXPECT_EQ(changed, 0);
  scheduler.Advance(1);
  EXPECT_EQ(changed, 1);
}

TEST(VirtualSchedulerTest, WaitPumpingRunsOtherTimersButNotTheWaitingOne) {
  VirtualScheduler scheduler;
  int others = 0, waits = 0;
  auto other = scheduler.CreateTimer("traffic", 4000, [&] { ++others; });
  std::unique_ptr<Timer> waiting;
  waiting = scheduler.CreateTimer("ipChangeRateLimit", 15000, [&] {
    ++waits;
    scheduler.WaitPumping(12000);
    waiting->Stop();
  });
  other->Start();
  waiting->Start();
  scheduler.Advance(27000);
  EXPECT_EQ(waits, 1);
  // The waiting timer fires at 15000 and waits 12000 ms, up to 27000. The other timer ticks at
  // 4000, 8000 and 12000 before that, then at 16000, 20000 and 24000 inside the wait, six ticks in
  // all.
  EXPECT_EQ(others, 6);  // 4000 .. 24000, delivered during the wait too
  EXPECT_FALSE(waiting->Running());
}

TEST(VirtualSchedulerTest, WorkPostedFromOtherThreadsRunsOnThePumpingThread) {
  VirtualScheduler scheduler;
  std::thread::id ran;
  std::thread poster([&] { scheduler.Post([&] { ran = std::this_thread::get_id(); }); });
  poster.join();
  scheduler.WaitPumping(1);
  EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(VirtualSchedulerTest, WallClockFollowsVirtualTime) {
  VirtualScheduler scheduler;
  auto start = scheduler.Now();
  scheduler.Advance(3600000);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.Now() - start).count(),
            3600000);
}

TEST(VirtualSchedulerTest, DestroyingATimerInItsOwnHandlerIsSafe) {
  VirtualScheduler scheduler;
  std::unique_ptr<Timer> timer;
  timer = scheduler.CreateTimer("startup", 100, [&] { timer.reset(); });
  timer->Start();
  scheduler.Advance(1000);
  EXPECT_EQ(timer, nullptr);
}

}  // namespace
}  // namespace tarvo
