#include "lines/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tarvo {

struct WorkerPoolState {
  explicit WorkerPoolState(WorkerPool::Options options) : options(options) {}

  const WorkerPool::Options options;
  std::mutex mutex;
  std::condition_variable work;     // workers wait here for tasks, retirement or the end
  std::condition_variable changed;  // the adjuster and Shutdown wait here
  std::deque<WorkerPool::Task> queue;
  int threads = 0;  // started and not yet ended
  int idle = 0;     // waiting for work
  int idleLow = 0;  // fewest idle threads since the last adjustment
  int busy = 0;
  int retiring = 0;  // idle threads asked to end
  bool stopping = false;
  bool adjusterRunning = false;
  uint64_t completed = 0;
  uint64_t failed = 0;
};

namespace {

using Shared = std::shared_ptr<WorkerPoolState>;

// True when the task returned, false when it threw.
bool RunTask(WorkerPool::Task& task) {
  try {
    task();
    return true;
  } catch (...) {
    return false;
  }
}

// Takes the next task, or ends when the pool stops or asks an idle thread to retire.
void WorkerMain(Shared shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    ++shared->idle;
    shared->work.wait(
        lock, [&] { return shared->stopping || !shared->queue.empty() || shared->retiring > 0; });
    --shared->idle;
    shared->idleLow = std::min(shared->idleLow, shared->idle);
    if (shared->stopping) break;
    if (shared->queue.empty()) {
      --shared->retiring;
      break;
    }
    WorkerPool::Task task = std::move(shared->queue.front());
    shared->queue.pop_front();
    ++shared->busy;
    lock.unlock();
    bool returned = RunTask(task);
    task = nullptr;  // what it holds is released outside the lock
    lock.lock();
    --shared->busy;
    ++(returned ? shared->completed : shared->failed);
  }
  --shared->threads;
  shared->changed.notify_all();
}

// With the lock held. False when the system has no thread to give.
bool StartWorker(const Shared& shared) {
  try {
    std::thread(WorkerMain, shared).detach();
  } catch (const std::system_error&) {
    return false;
  }
  ++shared->threads;
  return true;
}

// With the lock held: grows by the tasks that wait for a thread, or retires the threads that
// stayed idle since the last adjustment.
void Adjust(const Shared& shared) {
  if (shared->stopping) return;
  const WorkerPool::Options& options = shared->options;
  while (shared->threads < options.minThreads && StartWorker(shared)) {
  }
  if (!shared->queue.empty()) shared->retiring = 0;  // work came: idle threads stay for it
  std::size_t idle = static_cast<std::size_t>(shared->idle);
  std::size_t waiting = shared->queue.size() > idle ? shared->queue.size() - idle : 0;
  if (waiting > 0) {
    std::size_t room = static_cast<std::size_t>(std::max(options.maxThreads - shared->threads, 0));
    for (std::size_t added = 0; added < std::min(waiting, room) && StartWorker(shared); ++added) {
    }
  } else if (shared->queue.empty()) {
    int surplus =
        std::min(shared->idleLow, shared->threads - shared->retiring - options.minThreads);
    if (surplus > 0) {
      shared->retiring += surplus;
      shared->work.notify_all();
    }
  }
  shared->idleLow = shared->idle;
}

void AdjusterMain(Shared shared) {
  std::unique_lock lock(shared->mutex);
  while (!shared->changed.wait_for(lock, shared->options.adjustInterval,
                                   [&] { return shared->stopping; })) {
    Adjust(shared);
  }
  shared->adjusterRunning = false;
  shared->changed.notify_all();
}

WorkerPool::Options Checked(WorkerPool::Options options) {
  if (options.minThreads < 1 || options.maxThreads < options.minThreads) {
    throw std::invalid_argument("worker pool: need 1 <= minThreads <= maxThreads");
  }
  if (options.adjustInterval.count() < 0)
    throw std::invalid_argument("worker pool: negative interval");
  return options;
}

}  // namespace

WorkerPool::WorkerPool() : WorkerPool(Options{}) {}

WorkerPool::WorkerPool(Options options)
    : shared_(std::make_shared<WorkerPoolState>(Checked(options))) {
  std::lock_guard lock(shared_->mutex);
  for (int i = 0; i < options.minThreads; ++i) {
    if (StartWorker(shared_)) continue;
    shared_->stopping = true;  // the threads started so far end
    shared_->work.notify_all();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "worker pool");
  }
  if (options.adjustInterval.count() > 0) {
    std::thread(AdjusterMain, shared_).detach();
    shared_->adjusterRunning = true;
  }
}

WorkerPool::~WorkerPool() {
  bool stopping;
  {
    std::lock_guard lock(shared_->mutex);
    stopping = shared_->stopping;
  }
  if (!stopping) Shutdown(kShutdownGrace);
}

bool WorkerPool::Submit(Task task) {
  if (!task) return false;
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopping) return false;
  shared_->queue.push_back(std::move(task));
  if (shared_->idle > 0) shared_->work.notify_one();
  return true;
}

void WorkerPool::AdjustThreads() {
  std::lock_guard lock(shared_->mutex);
  Adjust(shared_);
}

int WorkerPool::Shutdown(std::chrono::milliseconds grace) {
  std::deque<Task> dropped;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  dropped.swap(shared_->queue);
  shared_->work.notify_all();
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, grace,
                            [&] { return shared_->threads == 0 && !shared_->adjusterRunning; });
  int running = shared_->busy;
  lock.unlock();
  return running;  // `dropped` goes here, outside the lock
}

WorkerPool::Counts WorkerPool::Snapshot() const {
  std::lock_guard lock(shared_->mutex);
  return Counts{shared_->threads, shared_->busy, shared_->queue.size(), shared_->completed,
                shared_->failed};
}

}  // namespace tarvo
