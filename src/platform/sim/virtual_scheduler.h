#pragma once
// Virtual time for tests and simulations: nothing happens until the test advances the clock,
// and then every timer tick due in that span runs in order, in a microsecond of real time.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/scheduler.h"

namespace tarvo {

class VirtualScheduler : public Scheduler {
 public:
  // The wall clock starts at `start` (local time as the client sees it).
  explicit VirtualScheduler(WallClock::time_point start = DefaultStart());
  ~VirtualScheduler() override;

  static WallClock::time_point DefaultStart();  // 2026-03-05 07:08:09.045 UTC

  std::unique_ptr<Timer> CreateTimer(std::string name, int intervalMs, Task onTick) override;
  void WaitPumping(int ms) override { RunUntil(elapsed_ + static_cast<uint64_t>(ms < 0 ? 0 : ms)); }
  void Post(Task task) override;
  WallClock::time_point Now() override;
  uint64_t TickMs() override { return elapsed_; }

  // Moves the clock forward, running every tick and posted task due on the way.
  void Advance(uint64_t ms) { RunUntil(elapsed_ + ms); }
  // Runs the work posted so far (from any thread) without moving the clock.
  void RunPosted();
  // Names of the running timers, in creation order (for assertions).
  std::vector<std::string> RunningTimers() const;
  // Every tick delivered so far, as "name@ms", when recording is on.
  void RecordTicks(bool on) { recordTicks_ = on; }
  const std::vector<std::string>& Ticks() const { return ticks_; }

 private:
  class VirtualTimer;
  void RunUntil(uint64_t target);

  WallClock::time_point start_;
  uint64_t elapsed_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<VirtualTimer*> timers_;
  std::mutex postMutex_;
  std::deque<Task> posted_;
  bool recordTicks_ = false;
  std::vector<std::string> ticks_;
};

}  // namespace tarvo
