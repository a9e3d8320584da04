#pragma once
// How the batch latency test's producer waits between two rows: real time in the program, a
// clock that only the test moves in tests (so a test decides exactly when the next task is
// queued, while the producer still runs on its own thread).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

namespace tarvo {

class ProducerPace {
 public:
  virtual ~ProducerPace() = default;
  // Waits `duration`; returns at once after Release().
  virtual void Wait(std::chrono::milliseconds duration) = 0;
  // Every wait, current or later, returns at once: the producer is going away. Cannot be undone.
  virtual void Release() = 0;
};

// Real time.
class SteadyPace : public ProducerPace {
 public:
  void Wait(std::chrono::milliseconds duration) override;
  void Release() override;

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool releasedFlag_ = false;
};

// A clock of its own that only Advance() moves.
class VirtualPace : public ProducerPace {
 public:
  void Wait(std::chrono::milliseconds duration) override;
  void Release() override;

  // Moves the clock on; every wait due by then returns.
  void Advance(std::chrono::milliseconds duration);
  uint64_t NowMs() const;
  // Blocks until exactly `count` waits are pending and none of them is due (so a producer woken
  // by Advance() has done its work and waits again), or `limit` of real time has passed; whether
  // that came about.
  bool AwaitWaiting(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  uint64_t now_ = 0;
  std::multiset<uint64_t> pending_;  // the time each pending wait ends
  bool released_ = false;
};

}  // namespace tarvo
