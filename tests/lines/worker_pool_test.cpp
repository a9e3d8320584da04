#include "lines/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/within.h"

namespace tarvo {
namespace {

using std::chrono::milliseconds;
using testing::Within;
constexpr milliseconds kPatience(10000);  // how long a test waits for threads before failing
constexpr milliseconds kManual(0);        // no adjustments but the test's own

// Holds the tasks that wait on it until opened. Shared by the tasks, which may outlive a test's
// pool.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Counts the tasks running at once, and the most ever seen.
struct Concurrency {
  std::atomic<int> now{0}, most{0};
  void Enter() {
    int n = ++now;
    int seen = most.load();
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
  }
  void Leave() { --now; }
};

void SubmitBlocked(WorkerPool& pool, int count, const std::shared_ptr<Gate>& gate,
                   const std::shared_ptr<Concurrency>& concurrency) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(pool.Submit([gate, concurrency] {
      concurrency->Enter();
      gate->Wait();
      concurrency->Leave();
    }));
  }
}

TEST(WorkerPoolTest, RunsTasksFirstInFirstOutAndNeverMergesThem) {
  WorkerPool pool({1, 1, kManual});
  auto gate = std::make_shared<Gate>();
  pool.Submit([gate] { gate->Wait(); });  // holds the only thread while the queue fills
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().busy == 1; }));
  std::mutex mutex;
  std::vector<int> ran;
  // Rows of a table, the same row queued again while its earlier task still waits.
  const std::vector<int> rows = {5, 1, 5, 5, 2, 1, 3, 4, 5};
  for (int row : rows) {
    pool.Submit([&, row] {
      std::lock_guard lock(mutex);
      ran.push_back(row);
    });
  }
  EXPECT_EQ(pool.Snapshot().queued, rows.size());
  gate->Open();
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().completed == rows.size() + 1; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(ran, rows);
}

TEST(WorkerPoolTest, GrowsByTheWaitingTasksUpToFortyAndShrinksBackToTen) {
  WorkerPool pool({WorkerPool::kMinThreads, WorkerPool::kMaxThreads, kManual});
  auto gate = std::make_shared<Gate>();
  auto concurrency = std::make_shared<Concurrency>();
  EXPECT_EQ(pool.Snapshot().threads, 10);

  SubmitBlocked(pool, 25, gate, concurrency);
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().busy == 10; }));
  EXPECT_EQ(pool.Snapshot().queued, 15u);  // no thread added between adjustments
  pool.AdjustThreads();
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().busy == 25; }));
  EXPECT_EQ(pool.Snapshot().threads, 25);

  SubmitBlocked(pool, 100, gate, concurrency);
  pool.AdjustThreads();
  pool.AdjustThreads();
  ASSERT_TRUE(
      Within(kPatience, [&] { return pool.Snapshot().busy == 40 && concurrency->now == 40; }));
  WorkerPool::Counts full = pool.Snapshot();
  EXPECT_EQ(full.threads, 40);
  EXPECT_EQ(full.queued, 85u);

  gate->Open();
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().completed == 125; }));
  EXPECT_EQ(concurrency->most.load(), 40);
  pool.AdjustThreads();  // busy during part of the interval: all kept
  EXPECT_EQ(pool.Snapshot().threads, 40);
  pool.AdjustThreads();  // idle through a whole interval: back to the minimum
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().threads == 10; }));
  pool.AdjustThreads();
  pool.AdjustThreads();
  EXPECT_EQ(pool.Snapshot().threads, 10);

  // Still a working pool after shrinking.
  std::atomic<int> later{0};
  for (int i = 0; i < 30; ++i) pool.Submit([&] { ++later; });
  ASSERT_TRUE(Within(kPatience, [&] { return later == 30; }));
}

TEST(WorkerPoolTest, AdjustsByItselfEveryInterval) {
  WorkerPool pool({10, 40, milliseconds(20)});
  auto gate = std::make_shared<Gate>();
  auto concurrency = std::make_shared<Concurrency>();
  SubmitBlocked(pool, 60, gate, concurrency);
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().busy == 40; }));
  EXPECT_EQ(pool.Snapshot().threads, 40);
  gate->Open();
  ASSERT_TRUE(Within(
      kPatience, [&] { return pool.Snapshot().completed == 60 && pool.Snapshot().threads == 10; }));
  std::this_thread::sleep_for(milliseconds(100));  // several more adjustments
  EXPECT_EQ(pool.Snapshot().threads, 10);
  EXPECT_LE(concurrency->most.load(), 40);
}

TEST(WorkerPoolTest, ATaskThatThrowsIsNotRunAgainAndItsThreadGoesOn) {
  WorkerPool pool({1, 1, kManual});
  std::atomic<int> tries{0}, others{0};
  pool.Submit([&] {
    ++tries;
    throw std::runtime_error("ping failed");
  });
  for (int i = 0; i < 20; ++i) pool.Submit([&] { ++others; });
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().completed == 20; }));
  EXPECT_EQ(tries.load(), 1);
  EXPECT_EQ(others.load(), 20);
  EXPECT_EQ(pool.Snapshot().failed, 1u);
  EXPECT_EQ(pool.Snapshot().threads, 1);
  EXPECT_FALSE(pool.Submit(nullptr));
}

TEST(WorkerPoolTest, ShutdownDropsQueuedTasksAndWaitsForRunningOnesOnlyWithinTheGrace) {
  auto gate = std::make_shared<Gate>();
  auto concurrency = std::make_shared<Concurrency>();
  auto queuedRuns = std::make_shared<std::atomic<int>>(0);
  auto held = std::make_shared<int>(0);  // owned by the queued tasks only
  WorkerPool pool({10, 40, kManual});
  SubmitBlocked(pool, 10, gate, concurrency);
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().busy == 10; }));
  for (int i = 0; i < 50; ++i) pool.Submit([queuedRuns, held] { ++*queuedRuns; });
  std::weak_ptr<int> heldByQueue = held;
  held.reset();

  EXPECT_EQ(pool.Shutdown(milliseconds(50)), 10);  // the ten are still held by the gate
  EXPECT_TRUE(heldByQueue.expired()) << "the queued tasks were dropped";
  EXPECT_FALSE(pool.Submit([] {}));

  gate->Open();  // the threads left running finish their tasks and end
  ASSERT_TRUE(Within(kPatience, [&] { return pool.Snapshot().threads == 0; }));
  EXPECT_EQ(pool.Snapshot().completed, 10u);
  EXPECT_EQ(queuedRuns->load(), 0);
}

TEST(WorkerPoolTest, ClosingWaitsForShortTasksToFinish) {
  auto finished = std::make_shared<std::atomic<int>>(0);
  {
    WorkerPool pool;
    for (int i = 0; i < 10; ++i) {
      pool.Submit([finished] {
        std::this_thread::sleep_for(milliseconds(20));
        ++*finished;
      });
    }
    Within(kPatience, [&] { return pool.Snapshot().busy == 10; });
  }
  EXPECT_EQ(finished->load(), 10);
}

TEST(WorkerPoolTest, RefusesBoundsOutOfOrder) {
  const WorkerPool::Options bad[] = {
      {0, 40, kManual}, {10, 9, kManual}, {10, 40, milliseconds(-1)}};
  for (const auto& options : bad) EXPECT_THROW(WorkerPool pool(options), std::invalid_argument);
}

}  // namespace
}  // namespace tarvo
