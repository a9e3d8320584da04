/*
 * Drives the connect-to-fastest-line choice over a three-line area with a scripted pinger and a
 * virtual pace, so each row's ping happens only when the test advances the pace. The fixture
 * builds LatencyTests around the main window controller. It replaces the connect operation with a
 * recorder of the line list's text, and gives the line table a clock read from seconds_. A test
 * calls ConnectFastestLine, then RunPass finishes the batch pass the choice started and lets the
 * choice poll once. The tests then check what was dialled, the balloon or message shown, and
 * whether stored results are reused by their age.
 */
#include "app/fastest_line_connect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/latency_tests.h"
#include "platform/sim/sim_pinger.h"
#include "support/main_window_fixture.h"
#include "support/within.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::MainWindowWorld;
using testing::RecordingMainView;
using testing::Within;

// Upper bound for every wait on the pace or the worker pool, so a stuck wait fails its assertion
// instead of hanging the test.
constexpr auto kLimit = 10s;

// HK answers in 100 ms and supports mode two, SG in 55 ms and JP in 1 ms without it.
constexpr const char* kCatalogue =
    "[Asia]\n"
    "HK={10.0.0.1},95%,1,1\n"
    "SG={10.0.0.2},90%,2,3\n"
    "JP={10.0.0.3},90%,2,3\n";

class FastestLineConnectTest : public ::testing::Test {
 protected:
  // The pinger is installed on the app and the pace put into the options before LatencyTests is
  // made from them.
  FastestLineConnectTest() {
    world_.SetLineList(kCatalogue);
    world_.app.session.language = kLangEnglish;
    controller_.ApplyLanguage(kLangEnglish);
    pinger_.Script("10.0.0.1", SimAnswer::Reply(100));
    pinger_.Script("10.0.0.2", SimAnswer::Reply(55));
    pinger_.Script("10.0.0.3", SimAnswer::Reply(1));
    world_.app.platform.pinger = &pinger_;
    BatchSpeedTest::Options options;
    options.pace = &pace_;
    tests_ = std::make_unique<LatencyTests>(
        world_.app, controller_, view_, [] { return WindowPoint{}; }, options);
    controller_.selection().RestoreAtFirstShow();
    // Connecting is replaced by a recorder, so dialled_ collects the line list's text at each
    // connect and no link is made.
    controller_.operations().connect = [this] {
      dialled_.push_back(controller_.state().Text(MainControl::lineList));
    };
    // The table's time is seconds_ seconds after steady_clock's epoch, so adding to seconds_ ages
    // every stored result at once.
    table().SetClock(
        [this] { return std::chrono::steady_clock::time_point(seconds_.load() * 1s); });
  }

  FastestLineConnect& fastest() { return tests_->fastest(); }
  BatchSpeedTest& batch() { return tests_->batch(); }
  LineTable& table() { return controller_.table(); }

  // The pass the choice started: every row pinged once, the tasks done, then the choice's
  // check on the main thread.
  void RunPass() {
    // For each row: wait until the pace holds one waiter, advance it one row interval to release
    // that row's ping, then wait for the next waiter.
    for (std::size_t i = 0; i < table().RowCount(); ++i) {
      ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
      pace_.Advance(BatchSpeedTest::kRowInterval);
      ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));  // the row is queued
    }
    // Once every row is queued, the pass is over only when the pool has nothing queued or busy;
    // then the posted results run on the main thread and the scheduler moves one poll period so
    // the choice checks the pass.
    ASSERT_TRUE(Within(kLimit, [&] {
      WorkerPool::Counts counts = batch().PoolCounts();
      return counts.queued == 0 && counts.busy == 0;
    }));
    world_.scheduler.RunPosted();
    world_.scheduler.Advance(FastestLineConnect::kPollMs);
  }

  MainWindowWorld world_;
  RecordingMainView view_;
  MainWindowController controller_{world_.app, view_, world_.gameRoutes};
  // Starts at 1000 s; the reuse test moves it to 1059 (results 59 s old, reused) and then to 1061
  // (61 s old, measured again).
  std::atomic<int64_t> seconds_{1000};  // the table's clock
  std::vector<std::string> dialled_;    // the line list's text at each connect
  // pace_ and pinger_ are declared before tests_, so they are destroyed after the LatencyTests
  // that was given their addresses.
  VirtualPace pace_;
  SimPinger pinger_;
  std::unique_ptr<LatencyTests> tests_;
};

TEST_F(FastestLineConnectTest, PingsTheAreaOnceThenConnectsToTheFastestLineSayingWhy) {
  controller_.ConnectFastestLine();
  EXPECT_TRUE(fastest().Pinging());
  EXPECT_TRUE(batch().Running());
  EXPECT_TRUE(dialled_.empty());
  RunPass();

  EXPECT_FALSE(fastest().Pinging());
  EXPECT_FALSE(batch().Running());  // the pass it started is paused again
  EXPECT_EQ(controller_.state().Caption(MainControl::batchTestButton), "Bat Speed");
  EXPECT_EQ(dialled_, (std::vector<std::string>{"JP"}));
  EXPECT_EQ(table().Focused()->name, "JP");
  EXPECT_EQ(controller_.state().Caption(MainControl::linkLineLabel), "Line:JP");
  ASSERT_EQ(view_.balloons.size(), 1u);
  EXPECT_EQ(view_.balloons[0].title, "Connect to the fastest line");
  EXPECT_EQ(view_.balloons[0].text,
            "Connecting to JP: 0 ms, loss 0%, the lowest latency of the 3 lines answering with "
            "loss under 5%.");
  EXPECT_TRUE(view_.messages.empty());
}

// In mode two only HK qualifies, so it is dialled although SG and JP answer faster.
TEST_F(FastestLineConnectTest, ModeTwoPassesOverTheLinesWithoutIt) {
  controller_.ChooseL2tp();
  controller_.ConnectFastestLine();
  RunPass();
  EXPECT_EQ(dialled_, (std::vector<std::string>{"HK"}));
}

TEST_F(FastestLineConnectTest, ResultsYoungerThanAMinuteAreUsedOlderOnesMeasuredAgain) {
  controller_.ConnectFastestLine();
  RunPass();
  const uint64_t producers = batch().ProducersStarted();

  seconds_ += 59;
  controller_.ConnectFastestLine();  // at once, no pass
  EXPECT_FALSE(fastest().Pinging());
  // No new producer started shows the stored results were used instead of a new pass.
  EXPECT_EQ(batch().ProducersStarted(), producers);
  EXPECT_EQ(dialled_, (std::vector<std::string>{"JP", "JP"}));

  seconds_ += 2;  // now 61 s old: pinged again, and JP has gone silent
  pinger_.Script("10.0.0.3", SimAnswer::NoReply());
  controller_.ConnectFastestLine();
  EXPECT_TRUE(fastest().Pinging());
  RunPass();
  EXPECT_EQ(dialled_, (std::vector<std::string>{"JP", "JP", "SG"}));
}

TEST_F(FastestLineConnectTest, NoLineAnsweringSaysSoAndConnectsToNothing) {
  for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
    pinger_.Script(host, SimAnswer::NoReply());
  controller_.ConnectFastestLine();
  RunPass();
  EXPECT_TRUE(dialled_.empty());
  EXPECT_TRUE(view_.balloons.empty());
  EXPECT_EQ(view_.MessageTexts(),
            (std::vector<std::string>{
                "No line of this area answered the latency test: not connecting."}));
  EXPECT_EQ(fastest().LastChoice().outcome, FastestLineOutcome::NoLineAnswered);
}

// A disabled connect button ends silently with no message; an empty table ends with one message,
// and neither starts a pass.
TEST_F(FastestLineConnectTest, AnEmptyTableOrADisabledConnectButtonStartsNoPass) {
  controller_.state().SetEnabled(MainControl::connectButton, false);  // a link is up or being made
  controller_.ConnectFastestLine();
  EXPECT_FALSE(fastest().Pinging());
  EXPECT_EQ(batch().ProducersStarted(), 0u);
  EXPECT_TRUE(view_.messages.empty());

  controller_.state().SetEnabled(MainControl::connectButton, true);
  table().Clear();
  controller_.ConnectFastestLine();
  EXPECT_EQ(batch().ProducersStarted(), 0u);
  EXPECT_TRUE(dialled_.empty());
  EXPECT_EQ(view_.messages.size(), 1u);
}

// Only the first row has been released and answered when the user pauses, so the choice closes on
// that one candidate and dials it.
TEST_F(FastestLineConnectTest, AUserPauseDuringThePassEndsItWithWhatCame) {
  controller_.ConnectFastestLine();
  ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
  pace_.Advance(BatchSpeedTest::kRowInterval);  // HK only
  ASSERT_TRUE(pace_.AwaitWaiting(1, kLimit));
  ASSERT_TRUE(Within(kLimit, [&] { return table().Answers(*table().Row(0)) == 1; }));
  controller_.ToggleBatchTest();  // the user pauses
  world_.scheduler.Advance(FastestLineConnect::kPollMs);
  EXPECT_FALSE(fastest().Pinging());
  EXPECT_EQ(dialled_, (std::vector<std::string>{"HK"}));
  EXPECT_EQ(fastest().LastChoice().candidates, 1u);
}

}  // namespace
}  // namespace tarvo
