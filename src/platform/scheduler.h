#pragma once
// One thread, named timers. Every handler and timer tick of the client runs on the main thread;
// the scheduler owns the clock, so tests can run on virtual time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarvo {

// A named timer of the main thread, stopped when created. Start() on a running timer changes
// nothing; SetInterval() with a new value restarts a running timer's count. A tick whose handler
// is still running (inside WaitPumping) is not delivered again until that handler returns.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual const std::string& Name() const = 0;
  virtual int Interval() const = 0;
  virtual void SetInterval(int ms) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

class Scheduler {
 public:
  using Task = std::function<void()>;
  using WallClock = std::chrono::system_clock;

  virtual ~Scheduler() = default;

  virtual std::unique_ptr<Timer> CreateTimer(std::string name, int intervalMs, Task onTick) = 0;

  // Waits `ms` milliseconds while timer ticks and posted work keep running.
  virtual void WaitPumping(int ms) = 0;

  // Runs `task` on the main thread soon. Safe to call from any thread.
  virtual void Post(Task task) = 0;

  // Local wall-clock time (stamps, online time) and a monotonic millisecond count.
  virtual WallClock::time_point Now() = 0;
  virtual uint64_t TickMs() = 0;
};

}  // namespace tarvo
