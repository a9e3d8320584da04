#pragma once
// A timer whose ticks only redraw something that is at times out of sight (a window hidden in
// the tray). While it rests its ticks stop, but to whoever started it, it still runs; woken, it
// ticks again and, when started, once at once, so that what changed meanwhile shows.
#include <memory>
#include <string>

#include "platform/scheduler.h"

namespace tarvo {

class RestingTimer : public Timer {
 public:
  RestingTimer(Scheduler& scheduler, std::string name, int intervalMs, Scheduler::Task onTick);

  const std::string& Name() const override { return ticks_->Name(); }
  int Interval() const override { return ticks_->Interval(); }
  void SetInterval(int ms) override { ticks_->SetInterval(ms); }
  void Start() override;
  void Stop() override;
  bool Running() const override { return started_; }

  // Whether its ticks arrive now (false while it rests).
  bool Ticking() const { return ticks_->Running(); }
  void Rest();
  void Wake();

 private:
  Scheduler::Task onTick_;
  std::unique_ptr<Timer> ticks_;
  bool started_ = false;
  bool resting_ = false;
};

}  // namespace tarvo
