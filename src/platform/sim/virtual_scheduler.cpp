/*
 * Simulates a scheduler whose clock moves only when a caller advances it. Each VirtualTimer adds
 * itself to the owner's timers_ list when created and removes itself when destroyed. RunUntil
 * repeatedly drains posted tasks, then fires the running timer with the earliest due time at or
 * before the target, breaking ties by creation order. Each tick sets its timer's next due time one
 * interval after the moment it fired, and a timer whose handler is still running is skipped. Only
 * the posted-task queue is guarded by a mutex; the clock and the timer list have no lock.
 */
#include "platform/sim/virtual_scheduler.h"

#include <algorithm>

namespace tarvo {

class VirtualScheduler::VirtualTimer : public Timer {
 public:
  VirtualTimer(VirtualScheduler& owner, std::string name, int intervalMs, Task onTick, uint64_t order)
      : owner_(owner), name_(std::move(name)), interval_(intervalMs), onTick_(std::move(onTick)), order_(order) {}
  ~VirtualTimer() override {
    auto& timers = owner_.timers_;
    // RunUntil walks raw pointers in timers_, so the destructor must unregister to keep a
    // destroyed timer from being picked; erase-remove drops the one entry CreateTimer added.
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  }

  const std::string& Name() const override { return name_; }
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    // Changing the interval of a running timer restarts its countdown from now: with elapsed_ 500
    // and a new interval of 200, the next tick is due at 700.
    if (running_) due_ = owner_.elapsed_ + Step();
  }
  void Start() override {
    if (running_) return;
    running_ = true;
    due_ = owner_.elapsed_ + Step();
  }
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }

  // A zero or negative interval counts as 1 ms, so each tick moves due_ forward and RunUntil
  // cannot loop forever at one instant.
  uint64_t Step() const { return interval_ > 0 ? static_cast<uint64_t>(interval_) : 1; }

  VirtualScheduler& owner_;
  std::string name_;
  int interval_;
  Task onTick_;
  uint64_t order_;
  bool running_ = false;
  bool inHandler_ = false;
  uint64_t due_ = 0;
};

VirtualScheduler::VirtualScheduler(WallClock::time_point start) : start_(start) {}

VirtualScheduler::~VirtualScheduler() = default;

Scheduler::WallClock::time_point VirtualScheduler::DefaultStart() {
  // 2026-03-05 07:08:09.045
  using namespace std::chrono;
  return sys_days{year{2026} / March / 5} + hours{7} + minutes{8} + seconds{9} + milliseconds{45};
}

std::unique_ptr<Timer> VirtualScheduler::CreateTimer(std::string name, int intervalMs, Task onTick) {
  auto timer = std::make_unique<VirtualTimer>(*this, std::move(name), intervalMs, std::move(onTick), nextOrder_++);
  timers_.push_back(timer.get());
  return timer;
}

void VirtualScheduler::Post(Task task) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(task));
}

Scheduler::WallClock::time_point VirtualScheduler::Now() {
  return start_ + std::chrono::milliseconds(elapsed_);
}

void VirtualScheduler::RunPosted() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(postMutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

std::vector<std::string> VirtualScheduler::RunningTimers() const {
  std::vector<std::string> names;
  for (const VirtualTimer* t : timers_)
    if (t->running_) names.push_back(t->name_);
  return names;
}

void VirtualScheduler::RunUntil(uint64_t target) {
  for (;;) {
    RunPosted();
    VirtualTimer* next = nullptr;
    for (VirtualTimer* t : timers_) {
      if (!t->running_ || t->inHandler_ || t->due_ > target) continue;
      // The earliest due time wins; for equal due times the timer created first (lower order_)
      // goes first.
      if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
    }
    if (!next) break;
    // The max keeps the clock from going back: a nested Advance inside a handler can move elapsed_
    // past the due time of the timer whose handler is still running.
    elapsed_ = std::max(elapsed_, next->due_);
    // The next due time is set before the handler runs, so a handler that calls SetInterval or
    // Stop overrides it.
    next->due_ = elapsed_ + next->Step();
    if (recordTicks_) ticks_.push_back(next->name_ + "@" + std::to_string(elapsed_));
    // The handler may stop, restart or destroy its own timer; keep only what we need.
    Task handler = next->onTick_;
    next->inHandler_ = true;
    VirtualTimer* self = next;
    handler();
    // The handler may have destroyed the timer, so its flag is cleared only if the pointer is
    // still registered.
    if (std::find(timers_.begin(), timers_.end(), self) != timers_.end()) self->inHandler_ = false;
  }
  // After the last due tick the clock lands exactly on the target, and work posted by the final
  // handlers still runs before returning.
  elapsed_ = std::max(elapsed_, target);
  RunPosted();
}

}  // namespace tarvo
