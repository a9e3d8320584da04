#pragma once
// The scheduler of the GUI: named timers on the Qt event loop, waits that keep the window
// alive, and work posted from any thread onto the GUI thread.
#include <QObject>

#include "platform/scheduler.h"

namespace tarvo {

class QtScheduler : public Scheduler {
 public:
  std::unique_ptr<Timer> CreateTimer(std::string name, int intervalMs, Task onTick) override;
  // Runs the event loop for `ms` milliseconds: paints, input, timers and posted work go on.
  void WaitPumping(int ms) override;
  void Post(Task task) override;
  WallClock::time_point Now() override { return WallClock::now(); }
  uint64_t TickMs() override;

 private:
  QObject receiver_;  // lives on the GUI thread; posted work runs in its context
};

}  // namespace tarvo
