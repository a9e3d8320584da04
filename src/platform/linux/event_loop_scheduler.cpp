/*
 * A single-thread event loop. RunOnce waits on a condition variable until work is posted or the
 * earliest waiting timer is due, then runs all posted tasks and ticks the due timers. Timers add
 * themselves to timers_ when constructed and remove themselves when destroyed, so the loop only
 * sees live timers. Only posted_ is shared across threads, under mutex_.
 */
#include "platform/linux/event_loop_scheduler.h"

#include <algorithm>
#include <vector>

namespace tarvo {

namespace {
using Ms = std::chrono::milliseconds;
}  // namespace

class EventLoopScheduler::LoopTimer : public Timer {
 public:
  LoopTimer(EventLoopScheduler& loop, uint64_t id, std::string name, int intervalMs, Task onTick)
      : loop_(loop),
        id_(id),
        name_(std::move(name)),
        interval_(intervalMs),
        onTick_(std::move(onTick)) {
    loop_.timers_[id_] = this;
  }
  ~LoopTimer() override {
    *alive_ = false;
    loop_.timers_.erase(id_);
  }

  const std::string& Name() const override { return name_; }
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    if (running_) Restart();  // the count starts again
  }
  void Start() override {
    if (running_) return;
    running_ = true;
    Restart();
  }
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }

  // Whether the timer would tick now; a tick whose handler still runs is not delivered again.
  bool DueBy(Clock::time_point t) const { return running_ && !inHandler_ && due_ <= t; }
  bool Waiting() const { return running_ && !inHandler_; }
  Clock::time_point Due() const { return due_; }

  // The handler may stop, restart or destroy its own timer.
  void Tick() {
    inHandler_ = true;
    // Local copies keep the flag and the handler alive even if the handler deletes this timer.
    std::shared_ptr<bool> alive = alive_;
    const Clock::time_point tickedAt = due_;
    Task handler = onTick_;
    handler();
    // The timer was destroyed inside its handler, so no member may be touched.
    if (!*alive) return;
    inHandler_ = false;
    // Ticks missed while the handler ran are dropped; a restart inside the handler stands.
    if (running_ && due_ == tickedAt) {
      // The next due time is one interval after the previous one. With an interval of 100, a tick
      // due at 1000 sets the next to 1100; if the handler ran until 1250, it becomes 1350. An
      // interval below 1 counts as 1 ms.
      due_ += Ms(std::max(interval_, 1));
      const Clock::time_point now = Clock::now();
      if (due_ <= now) due_ = now + Ms(std::max(interval_, 1));
    }
  }

 private:
  // A zero or negative interval makes the timer due at once.
  void Restart() { due_ = Clock::now() + Ms(std::max(interval_, 0)); }

  EventLoopScheduler& loop_;
  const uint64_t id_;
  std::string name_;
  int interval_;
  Task onTick_;
  bool running_ = false;
  bool inHandler_ = false;
  Clock::time_point due_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::unique_ptr<Timer> EventLoopScheduler::CreateTimer(std::string name, int intervalMs,
                                                       Task onTick) {
  return std::make_unique<LoopTimer>(*this, nextTimerId_++, std::move(name), intervalMs,
                                     std::move(onTick));
}

void EventLoopScheduler::WaitPumping(int ms) {
  const Clock::time_point deadline = Clock::now() + Ms(std::max(ms, 0));
  // The do-while runs at least one turn, even when ms is 0, so posted work is still handled.
  do {
    RunOnce(deadline);
  } while (Clock::now() < deadline);
}

// A pollMs below 1 is raised to 1.
void EventLoopScheduler::RunUntil(const std::function<bool()>& done, int pollMs) {
  while (!done()) RunOnce(Clock::now() + Ms(std::max(pollMs, 1)));
}

void EventLoopScheduler::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wake_.notify_one();
}

uint64_t EventLoopScheduler::TickMs() {
  // Milliseconds on the steady clock; only differences between two values mean anything.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<Ms>(Clock::now().time_since_epoch()).count());
}

EventLoopScheduler::Clock::time_point EventLoopScheduler::NextDue(Clock::time_point limit) const {
  Clock::time_point next = limit;
  for (const auto& [id, timer] : timers_)
    if (timer->Waiting()) next = std::min(next, timer->Due());
  return next;
}

void EventLoopScheduler::RunOnce(Clock::time_point limit) {
  {
    std::unique_lock lock(mutex_);
    // Wakes as soon as posted_ is non-empty. A time-out falls through to run whatever is due.
    wake_.wait_until(lock, NextDue(limit), [this] { return !posted_.empty(); });
  }
  RunPosted();
  FireDueTimers();
}

bool EventLoopScheduler::RunPosted() {
  std::deque<Task> work;
  {
    std::lock_guard lock(mutex_);
    // Swapping the queue out lets the tasks run without the lock. Tasks they post wait for the
    // next turn.
    work.swap(posted_);
  }
  for (Task& task : work) task();
  return !work.empty();
}

void EventLoopScheduler::FireDueTimers() {
  const Clock::time_point now = Clock::now();
  std::vector<uint64_t> due;
  // Ids are collected first, because handlers may create or destroy timers and so change timers_.
  for (const auto& [id, timer] : timers_)
    if (timer->DueBy(now)) due.push_back(id);
  // Earliest first; a timer destroyed or stopped by an earlier handler does not tick.
  std::stable_sort(due.begin(), due.end(), [this](uint64_t a, uint64_t b) {
    // stable_sort keeps creation order among timers that are due at the same time.
    return timers_[a]->Due() < timers_[b]->Due();
  });
  for (uint64_t id : due) {
    auto found = timers_.find(id);
    // Checked again, because an earlier handler may have destroyed, stopped or restarted this
    // timer.
    if (found != timers_.end() && found->second->DueBy(now)) found->second->Tick();
  }
}

}  // namespace tarvo
