#pragma once
// A pool of worker threads running queued tasks first in, first out: the latency test's pings
// run here (the batch test's pool). The pool keeps between `minThreads` and `maxThreads`
// threads. Every `adjustInterval` it adds a thread for each task still waiting for one, up to
// the maximum, and retires the threads that stayed idle through a whole interval, never going
// below the minimum. Tasks are never merged: a task queued twice runs twice. A task that ends
// with an exception is counted as failed and never run again; its thread goes on.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarvo {

struct WorkerPoolState;

class WorkerPool {
 public:
  using Task = std::function<void()>;

  static constexpr int kMinThreads = 10;
  static constexpr int kMaxThreads = 40;
  static constexpr std::chrono::milliseconds kAdjustInterval{2000};
  // How long the destructor waits for running tasks before leaving them to finish on their own.
  static constexpr std::chrono::milliseconds kShutdownGrace{1000};

  struct Options {
    int minThreads = kMinThreads;  // at least 1
    int maxThreads = kMaxThreads;  // at least minThreads
    // Zero: the thread count changes only through AdjustThreads().
    std::chrono::milliseconds adjustInterval = kAdjustInterval;
  };

  struct Counts {
    int threads = 0;         // alive
    int busy = 0;            // running a task
    std::size_t queued = 0;  // waiting for a thread
    uint64_t completed = 0;  // tasks that returned
    uint64_t failed = 0;     // tasks that threw
  };

  WorkerPool();
  // Starts the minimum number of threads. Throws std::invalid_argument for bounds out of order.
  explicit WorkerPool(Options options);
  // Shutdown(kShutdownGrace), unless already shut down.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task` behind every task queued before it. Safe from any thread. False once the pool
  // is shut down (or for an empty task): the task will not run.
  bool Submit(Task task);

  // One adjustment of the thread count, as the pool makes by itself every adjustInterval.
  void AdjustThreads();

  // Drops the tasks not yet started and waits up to `grace` for the running ones. A thread whose
  // task is still running after that finishes it on its own and then ends, so a task must own
  // (or share) what it uses. Returns how many tasks were still running. For closing the
  // program without waiting for slow pings: interrupt the pinger first.
  int Shutdown(std::chrono::milliseconds grace);

  Counts Snapshot() const;

 private:
  std::shared_ptr<WorkerPoolState> shared_;  // shared with every thread, which may outlive the pool
};

}  // namespace tarvo
