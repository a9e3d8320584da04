/*
 * Implements two producer waits. SteadyPace sleeps on a condition variable for real time until
 * Release sets its flag. VirtualPace keeps a millisecond counter that only Advance moves, plus a
 * multiset of the end times of waits in progress. Every VirtualPace change notifies one shared
 * condition variable, which both the waiting producer and AwaitWaiting re-check.
 */
#include "lines/producer_pace.h"

#include <algorithm>

namespace tarvo {

void SteadyPace::Wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  released_.wait_for(lock, duration, [this] { return releasedFlag_; });
}

void SteadyPace::Release() {
  std::lock_guard lock(mutex_);
  releasedFlag_ = true;
  released_.notify_all();
}

void VirtualPace::Wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // A negative duration counts as 0, so that wait ends at once because now_ >= end already holds.
  const uint64_t end = now_ + static_cast<uint64_t>(std::max<int64_t>(duration.count(), 0));
  auto entry = pending_.insert(end);
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ || now_ >= end; });
  pending_.erase(entry);
  changed_.notify_all();
}

void VirtualPace::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void VirtualPace::Advance(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += static_cast<uint64_t>(std::max<int64_t>(duration.count(), 0));
  changed_.notify_all();
}

uint64_t VirtualPace::NowMs() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool VirtualPace::AwaitWaiting(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return pending_.size() == count && (pending_.empty() || *pending_.begin() > now_);
  });
}

}  // namespace tarvo
