/*
 * Wraps a scheduler timer. started_ is what the owner asked for and resting_ holds the real ticks
 * back, so Running reports the owner's view.
 */
#include "platform/resting_timer.h"

#include <utility>

namespace tarvo {

RestingTimer::RestingTimer(Scheduler& scheduler, std::string name, int intervalMs,
                           Scheduler::Task onTick)
    : onTick_(std::move(onTick)) {
  ticks_ = scheduler.CreateTimer(std::move(name), intervalMs, [this] {
    if (onTick_) onTick_();
  });
}

void RestingTimer::Start() {
  started_ = true;
  if (!resting_) ticks_->Start();
}

void RestingTimer::Stop() {
  started_ = false;
  ticks_->Stop();
}

void RestingTimer::Rest() {
  resting_ = true;
  ticks_->Stop();
}

void RestingTimer::Wake() {
  if (!resting_) return;
  resting_ = false;
  // Waking an unstarted timer only clears the rest.
  if (!started_) return;
  ticks_->Start();
  if (onTick_) onTick_();
}

}  // namespace tarvo
