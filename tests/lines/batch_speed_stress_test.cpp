// The batch test over a few hundred rows with every thread busy at once: the producer, up to 40
// pool threads pinging in real time, and the main thread drawing, sorting, refilling and starting
// and pausing the test. Run under ThreadSanitizer by scripts/test, where any data race fails it.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "app/latency_tests.h"
#include "platform/sim/sim_pinger.h"
#include "support/main_window_fixture.h"
#include "util/text.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::MainWindowWorld;
using testing::RecordingMainView;

constexpr int kRows = 300;
constexpr auto kLimit = 30s;

std::string Address(int area, int row) {
  return "10.3" + std::to_string(area) + "." + std::to_string(row / 200) + "." +
         std::to_string(row % 200 + 1);
}

// Two areas of kRows lines each.
std::string Catalogue() {
  std::string text;
  for (int area = 0; area < 2; ++area) {
    text += "[Area" + std::to_string(area) + "]\n";
    for (int row = 0; row < kRows; ++row)
      text += "L" + std::to_string(area) + "-" + std::to_string(row) + "={" + Address(area, row) +
              "},90%,1,1\n";
  }
  return text;
}

// Round trips of a few milliseconds, some failures of every kind, and two lines that never
// answer (their pings are still waiting when the test closes).
void ScriptNetwork(SimPinger& pinger) {
  for (int area = 0; area < 2; ++area) {
    for (int row = 0; row < kRows; ++row) {
      SimAnswer answer = SimAnswer::Reply(row % 7);
      if (row % 13 == 5) answer = SimAnswer::Unreachable(2);
      if (row % 17 == 3) answer = SimAnswer::Unresolved();
      if (row == 100 || row == 250) answer = SimAnswer::NoReply();
      pinger.Script(Address(area, row), answer);
    }
  }
}

class BatchSpeedStressTest : public ::testing::Test {
 protected:
  BatchSpeedStressTest() {
    world_.SetLineList(Catalogue());
    world_.app.session.language = kLangSimplified;
    ScriptNetwork(pinger_);
    world_.app.platform.pinger = &pinger_;
    BatchSpeedTest::Options options;
    options.pace = &pace_;
    tests_ = std::make_unique<LatencyTests>(
        world_.app, controller_, view_, [] { return WindowPoint{}; }, options);
    controller_.selection().RestoreAtFirstShow();
  }

  BatchSpeedTest& batch() { return tests_->batch(); }

  // What the window does while the threads work: draw every cell, run the posted work and the
  // timers (tableResort's re-sort among them), click the header now and then.
  void DrawAndTick(int step) {
    LineTable& table = controller_.table();
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      for (int column = 0; column < kLineColumnCount; ++column) (void)table.CellText(row, column);
      (void)table.Look(row);
    }
    world_.scheduler.Advance(250);
    if (step % 97 == 0) controller_.SortTable(kDelayColumn);
  }

  // The producer queues `rows` rows, the window working between them.
  void Steps(int rows) {
    for (int step = 0; step < rows; ++step) {
      ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
      pace_.Advance(BatchSpeedTest::kRowInterval);
      if (step % 10 == 0) DrawAndTick(step);
    }
    ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
  }

  MainWindowWorld world_;
  RecordingMainView view_;
  MainWindowController controller_{world_.app, view_, world_.gameRoutes};
  VirtualPace pace_;
  SimPinger pinger_{SimPinger::Timing::kRealSleep};
  std::unique_ptr<LatencyTests> tests_;
};

TEST_F(BatchSpeedStressTest, ManyRowsWithEveryThreadAtWork) {
  controller_.ToggleBatchTest();
  Steps(2 * kRows);

  // Pause halfway through a pass, show the other area and come back, and start again before
  // the producer has noticed: tasks still queued find their rows gone.
  Steps(kRows / 2);
  controller_.ToggleBatchTest();
  controller_.SelectArea(1);
  controller_.SelectArea(0);
  controller_.ToggleBatchTest();
  Steps(kRows);

  // A connection ends the test, the button starts it again, and the program closes with pings
  // on their way.
  batch().End();
  ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
  pace_.Advance(BatchSpeedTest::kRowInterval);
  controller_.ToggleBatchTest();
  Steps(kRows / 3);
  batch().Close();
  world_.scheduler.Advance(2500);

  auto end = std::chrono::steady_clock::now() + kLimit;
  while (batch().PoolCounts().threads > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(batch().PoolCounts().threads, 0);
  EXPECT_GE(batch().ProducersStarted(), 1u);
  EXPECT_LE(batch().ProducersStarted(), 2u);
  std::set<std::string> failures = {"禁ping"};
  int measured = 0;
  for (const auto& row : controller_.table().Rows()) {
    std::string delay = controller_.table().Delay(*row);
    bool number = ParseInt32(delay).has_value();
    measured += number;
    EXPECT_TRUE(number || delay == "NA" || failures.count(delay)) << row->name << ": " << delay;
    EXPECT_GE(controller_.table().LostTimes(*row), 0);
  }
  EXPECT_GT(measured, 0);
}

}  // namespace
}  // namespace tarvo
