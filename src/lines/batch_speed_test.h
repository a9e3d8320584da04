#pragma once
// The batch latency test of the main window. The batch button starts it: the table is sorted by
// latency, `SpeedTestRunning` is set, a producer thread walks the table's rows in table order and
// queues one ping task every 50 ms into the worker pool, the table is re-sorted on the main
// thread after every pass and every 2000 ms (`tableResort`), and each task writes its row's `delay`
// (or the failure text and one more `pingsLost`). A second press pauses it; a connection coming
// up ends it (End); the program's close ends it for good (Close).
//
// Threads: the main thread runs every public call. The producer and the tasks read
// `SpeedTestRunning` afresh at every row and every task; they write rows only through the
// table's lock and reach the table's order only by posting a re-sort to the main thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lines/line_record.h"
#include "lines/line_table.h"
#include "lines/producer_pace.h"
#include "lines/worker_pool.h"
#include "platform/pinger.h"
#include "platform/scheduler.h"
#include "session/session.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// One queued ping: the row to ping. The row is held weakly, so a row that the table has dropped
// by the time the reply comes gets nothing.
struct PingTask {
  explicit PingTask(std::weak_ptr<LineRecord> row) : row(std::move(row)) {}
  std::weak_ptr<LineRecord> row;
};

// The latency a reply after `roundTripMs` shows: the integer part of 0.9 × the round trip.
int ShownLatencyMs(int roundTripMs);
// What a row shows when its ping got no reply: "Unknown" / "禁ping".
std::string BatchFailureText(int langMode);
// Captions of the batch button: idle "Bat Speed" / "批量测速", running "Pause Speed" / "暂停测速".
std::string BatchIdleCaption(int langMode);
std::string BatchRunningCaption(int langMode);

struct BatchTaskShared;  // what the tasks share with the test

class BatchSpeedTest {
 public:
  // The producer queues one task per row at this pace.
  static constexpr std::chrono::milliseconds kRowInterval{50};
  // How long the close waits for running tasks once their pings are interrupted.
  static constexpr std::chrono::milliseconds kCloseGrace{500};

  // What the test works on; everything outlives the test.
  struct Parts {
    Session& session;
    Scheduler& mainThread;
    Pinger& pinger;
    WindowState<MainControl>& state;  // batchTestButton, lineList
    LineTable& table;
    Timer& resortTimer;
    WindowView& view;  // the main window
  };

  struct Options {
    WorkerPool::Options pool;      // 10 to 40 threads
    ProducerPace* pace = nullptr;  // real time when null; must outlive the test
  };

  explicit BatchSpeedTest(Parts parts);
  BatchSpeedTest(Parts parts, Options options);
  // Ends the test as Close() does (the pinger stays interrupted) and waits until no task uses
  // the table, the session or the pinger any more.
  ~BatchSpeedTest();
  BatchSpeedTest(const BatchSpeedTest&) = delete;
  BatchSpeedTest& operator=(const BatchSpeedTest&) = delete;

  // The batch button: starts the test, or pauses it (idle caption, one re-sort) when it runs.
  // With no line in the line list it only moves the focus there.
  void ToggleBatchTest();
  // Every 2000 ms while the test runs: re-sort the table.
  void ResortTable();

  // A connection came up: `SpeedTestRunning` cleared, idle caption, tableResort stopped; the
  // producer ends at its next row. Tasks already queued still ping and store nothing. Harmless when
  // the test is not running.
  void End();
  // The program closes: End(), the producer ended at once, pings in flight interrupted (the
  // pinger stays interrupted: the single test's pings end too), tasks not yet started dropped,
  // and at most kCloseGrace spent waiting for running ones. The test cannot start again.
  void Close();

  // `SpeedTestRunning`.
  bool Running() const { return session_.lines.speedTestRunning; }
  // For tests and benchmarks: whether a producer thread is running, how many were ever started,
  // and the pool's counts.
  bool ProducerRunning() const;
  uint64_t ProducersStarted() const;
  WorkerPool::Counts PoolCounts() const { return pool_.Snapshot(); }

 private:
  void Start();
  void Pause();
  void StopRunning();
  void StartProducer();
  // Body of the producer thread.
  void pingthreadExecute(const std::string& failureText);
  // Whether the producer goes on; when not, it counts as ended from this moment.
  bool ProducerGoesOn();
  void Queue(const std::weak_ptr<LineRecord>& row, const std::string& failureText);
  void PostResort();

  Session& session_;
  Scheduler& mainThread_;
  WindowState<MainControl>& state_;
  LineTable& table_;
  Timer& resortTimer_;
  WindowView& view_;
  std::unique_ptr<SteadyPace> ownPace_;
  ProducerPace& pace_;
  std::shared_ptr<BatchTaskShared> shared_;
  WorkerPool pool_;

  // The producer's start and its decision to end are taken under this lock, so that a start
  // either finds the producer still going (it then sees the flag set again) or starts a new one.
  mutable std::mutex producerMutex_;
  std::thread producer_;  // pingthread
  bool producerActive_ = false;
  bool closed_ = false;
  uint64_t producersStarted_ = 0;

  // Re-sorts posted to the main thread hold a weak reference: one that arrives after the test
  // is gone does nothing.
  std::shared_ptr<BatchSpeedTest*> alive_ = std::make_shared<BatchSpeedTest*>(this);
};

}  // namespace tarvo
