#pragma once
// The scheduler of a program without windows: named timers and posted work on one thread, in
// real time. The thread that runs the loop (WaitPumping, RunUntil) is the main thread; Post may
// be called from any thread and wakes the loop.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/scheduler.h"

namespace tarvo {

class EventLoopScheduler : public Scheduler {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoopScheduler() = default;
  EventLoopScheduler(const EventLoopScheduler&) = delete;
  EventLoopScheduler& operator=(const EventLoopScheduler&) = delete;

  std::unique_ptr<Timer> CreateTimer(std::string name, int intervalMs, Task onTick) override;
  // Runs the loop for `ms` milliseconds: due timers tick and posted work runs meanwhile.
  void WaitPumping(int ms) override;
  void Post(Task task) override;
  WallClock::time_point Now() override { return WallClock::now(); }
  uint64_t TickMs() override;

  // Runs the loop until `done()` holds; it is asked after every timer tick and posted task, and
  // at least every `pollMs` (for conditions that change outside the loop, such as a signal).
  void RunUntil(const std::function<bool()>& done, int pollMs);

 private:
  class LoopTimer;
  friend class LoopTimer;

  // One turn of the loop: waits for posted work or the next due timer, at most until `limit`,
  // then runs the posted work and the timers due by then.
  void RunOnce(Clock::time_point limit);
  Clock::time_point NextDue(Clock::time_point limit) const;
  bool RunPosted();
  void FireDueTimers();

  std::mutex mutex_;  // posted_
  std::condition_variable wake_;
  std::deque<Task> posted_;

  // Main thread only.
  std::map<uint64_t, LoopTimer*> timers_;  // by creation order
  uint64_t nextTimerId_ = 0;
};

}  // namespace tarvo
