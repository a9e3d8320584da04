#include "lines/batch_speed_test.h"

#include <condition_variable>
#include <vector>

#include "lines/latency_pings.h"
#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

// What the tasks share with the test. A task may still run on a pool thread after the test has
// given up waiting for it, so it holds this, and reaches the session, the pinger and the table
// only while it is let in: the test's destructor closes the door and waits for those inside.
struct BatchTaskShared {
  BatchTaskShared(Session& session, Pinger& pinger, LineTable& table)
      : session(session), pinger(pinger), table(table) {}

  bool Enter() {
    std::lock_guard lock(mutex);
    if (!open) return false;
    ++inside;
    return true;
  }
  void Leave() {
    std::lock_guard lock(mutex);
    if (--inside == 0) left.notify_all();
  }
  void CloseAndWait() {
    std::unique_lock lock(mutex);
    open = false;
    left.wait(lock, [this] { return inside == 0; });
  }

  Session& session;
  Pinger& pinger;
  LineTable& table;
  std::mutex mutex;
  std::condition_variable left;
  int inside = 0;
  bool open = true;
};

namespace {

// The share of the round trip that a row shows, as a fraction.
constexpr int kShownNumerator = 9;
constexpr int kShownDenominator = 10;

// Holds a task inside the shared door for its lifetime.
class TaskPass {
 public:
  explicit TaskPass(BatchTaskShared& shared) : shared_(shared), entered_(shared.Enter()) {}
  ~TaskPass() {
    if (entered_) shared_.Leave();
  }
  TaskPass(const TaskPass&) = delete;
  TaskPass& operator=(const TaskPass&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  BatchTaskShared& shared_;
  bool entered_;
};

// An "unreachable" from a router on the way, a name that does not resolve and a request that
// could not be sent all leave the line without a latency: they count as no reply.
bool CountsAsNoReply(PingOutcome outcome) {
  return outcome != PingOutcome::kReply && outcome != PingOutcome::kInterrupted;
}

// Body of one task, on a pool thread.
void PingOneRow(BatchTaskShared& shared, const PingTask& data, const std::string& failureText) {
  TaskPass pass(shared);
  if (!pass) return;
  std::string ip;
  {
    std::shared_ptr<LineRecord> row = data.row.lock();
    if (!row) return;
    ip = row->ip;  // set when the record was built, never written again
  }
  PingResult reply = shared.pinger.Ping(BatchPingRequest(ip));
  if (!shared.session.lines.speedTestRunning) return;
  std::shared_ptr<LineRecord> row = data.row.lock();
  if (!row) return;  // the table has dropped the row meanwhile
  if (reply.outcome == PingOutcome::kReply)
    shared.table.StoreDelay(row, std::to_string(ShownLatencyMs(reply.ElapsedMs())));
  else if (CountsAsNoReply(reply.outcome))
    shared.table.StoreLoss(row, failureText);
}

}  // namespace

int ShownLatencyMs(int roundTripMs) {
  return roundTripMs * kShownNumerator / kShownDenominator;
}

std::string BatchFailureText(int langMode) {
  return PickText(langMode, "Unknown", "禁ping");
}

std::string BatchIdleCaption(int langMode) {
  return PickText(langMode, "Bat Speed", "批量测速");
}

std::string BatchRunningCaption(int langMode) {
  return PickText(langMode, "Pause Speed", "暂停测速");
}

BatchSpeedTest::BatchSpeedTest(Parts parts) : BatchSpeedTest(parts, Options{}) {}

BatchSpeedTest::BatchSpeedTest(Parts parts, Options options)
    : session_(parts.session),
      mainThread_(parts.mainThread),
      state_(parts.state),
      table_(parts.table),
      resortTimer_(parts.resortTimer),
      view_(parts.view),
      ownPace_(options.pace ? nullptr : std::make_unique<SteadyPace>()),
      pace_(options.pace ? *options.pace : *ownPace_),
      shared_(std::make_shared<BatchTaskShared>(parts.session, parts.pinger, parts.table)),
      pool_(options.pool) {}

BatchSpeedTest::~BatchSpeedTest() {
  Close();
  shared_->CloseAndWait();
}

void BatchSpeedTest::ToggleBatchTest() {
  if (Trim(state_.Text(MainControl::lineList)).empty()) {
    view_.SetFocus(static_cast<int>(MainControl::lineList));
    return;
  }
  if (state_.Caption(MainControl::batchTestButton) != BatchRunningCaption(session_.language))
    Start();
  else
    Pause();
}

void BatchSpeedTest::Start() {
  {
    std::lock_guard lock(producerMutex_);
    if (closed_) return;
  }
  table_.SetSort(kDelayColumn, SortDirection::Ascending);
  StartProducer();
  state_.SetCaption(MainControl::batchTestButton, BatchRunningCaption(session_.language));
  resortTimer_.Start();
}

void BatchSpeedTest::Pause() {
  StopRunning();
  table_.Resort();
}

void BatchSpeedTest::End() {
  StopRunning();
}

void BatchSpeedTest::StopRunning() {
  session_.lines.speedTestRunning = false;
  state_.SetCaption(MainControl::batchTestButton, BatchIdleCaption(session_.language));
  // The producer ends by itself at its next row, now that the flag is clear.
  resortTimer_.Stop();
}

void BatchSpeedTest::Close() {
  End();
  std::thread producer;
  {
    std::lock_guard lock(producerMutex_);
    if (closed_) return;
    closed_ = true;
    producer = std::move(producer_);
  }
  pace_.Release();
  if (producer.joinable()) producer.join();
  shared_->pinger.Interrupt();
  pool_.Shutdown(kCloseGrace);
}

void BatchSpeedTest::ResortTable() {
  table_.Resort();
}

void BatchSpeedTest::StartProducer() {
  std::lock_guard lock(producerMutex_);
  session_.lines.speedTestRunning = true;
  if (producerActive_) return;  // the running producer sees the flag set again
  // A producer that has decided to end does nothing more under the lock: joining is brief.
  if (producer_.joinable()) producer_.join();
  producerActive_ = true;
  ++producersStarted_;
  producer_ = std::thread([this, failureText = BatchFailureText(session_.language)] {
    pingthreadExecute(failureText);
  });
}

bool BatchSpeedTest::ProducerGoesOn() {
  std::lock_guard lock(producerMutex_);
  if (!closed_ && session_.lines.speedTestRunning) return true;
  producerActive_ = false;
  return false;
}

bool BatchSpeedTest::ProducerRunning() const {
  std::lock_guard lock(producerMutex_);
  return producerActive_;
}

uint64_t BatchSpeedTest::ProducersStarted() const {
  std::lock_guard lock(producerMutex_);
  return producersStarted_;
}

void BatchSpeedTest::pingthreadExecute(const std::string& failureText) {
  // The rows of the pass under way, in table order, held weakly: a row the table drops during
  // the pass is not queued. A pass takes the table's order when its first row is due, so it
  // follows the re-sort that the pass before it asked the main thread for.
  std::vector<std::weak_ptr<LineRecord>> pass;
  std::size_t next = 0;
  for (;;) {
    if (!ProducerGoesOn()) return;
    pace_.Wait(kRowInterval);
    if (next == pass.size()) {
      std::vector<std::shared_ptr<LineRecord>> rows = table_.Rows();
      pass.assign(rows.begin(), rows.end());
      next = 0;
      if (pass.empty()) continue;  // an empty table: the flag is checked again after 50 ms
    }
    Queue(pass[next++], failureText);
    if (next == pass.size()) PostResort();
  }
}

void BatchSpeedTest::Queue(const std::weak_ptr<LineRecord>& row, const std::string& failureText) {
  if (row.expired()) return;
  pool_.Submit([shared = shared_, data = PingTask(row), failureText] {
    PingOneRow(*shared, data, failureText);
  });
}

void BatchSpeedTest::PostResort() {
  std::weak_ptr<BatchSpeedTest*> alive = alive_;
  mainThread_.Post([alive] {
    if (std::shared_ptr<BatchSpeedTest*> test = alive.lock()) (*test)->table_.Resort();
  });
}

}  // namespace tarvo
