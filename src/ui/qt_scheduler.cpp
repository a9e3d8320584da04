/*
 * Implements the scheduler on the Qt event loop. Each timer wraps a QTimer whose timeouts call the
 * tick handler. A wait runs a nested event loop until a single-shot timer quits it. Posted work is
 * queued to an object on the GUI thread. TickMs reads the steady clock, so it never goes back when
 * the wall clock is changed.
 */
#include "ui/qt_scheduler.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace tarvo {

namespace {

class QtTimer : public Timer {
 public:
  QtTimer(std::string name, int intervalMs, Scheduler::Task onTick)
      : name_(std::move(name)), onTick_(std::move(onTick)), alive_(std::make_shared<bool>(true)) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    // The connection belongs to the member timer_, so it ends when this object is destroyed.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  ~QtTimer() override { *alive_ = false; }

  const std::string& Name() const override { return name_; }
  int Interval() const override { return timer_.interval(); }
  void SetInterval(int ms) override {
    if (ms == timer_.interval()) return;
    bool running = timer_.isActive();
    timer_.setInterval(ms);
    if (running) timer_.start();  // the count starts again
  }
  void Start() override {
    if (!timer_.isActive()) timer_.start();
  }
  void Stop() override { timer_.stop(); }
  bool Running() const override { return timer_.isActive(); }

 private:
  // A tick that arrives while the handler still runs (it is waiting inside WaitPumping) is
  // dropped; the handler may stop, restart or destroy its own timer.
  void Tick() {
    if (inHandler_) return;
    inHandler_ = true;
    // The liveness flag and the handler are copied first because the handler may destroy this
    // timer. Once *alive has turned false in the destructor, no member may be touched.
    std::shared_ptr<bool> alive = alive_;
    Scheduler::Task handler = onTick_;
    handler();
    if (*alive) inHandler_ = false;
  }

  std::string name_;
  Scheduler::Task onTick_;
  QTimer timer_;
  bool inHandler_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace

std::unique_ptr<Timer> QtScheduler::CreateTimer(std::string name, int intervalMs, Task onTick) {
  return std::make_unique<QtTimer>(std::move(name), intervalMs, std::move(onTick));
}

void QtScheduler::WaitPumping(int ms) {
  QEventLoop loop;
  // A negative wait is treated as zero, so the loop quits at the first pass of the zero timer.
  QTimer::singleShot(ms < 0 ? 0 : ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void QtScheduler::Post(Task task) {
  QMetaObject::invokeMethod(&receiver_, std::move(task), Qt::QueuedConnection);
}

uint64_t QtScheduler::TickMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace tarvo
