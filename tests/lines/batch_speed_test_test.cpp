#include "lines/batch_speed_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/latency_tests.h"
#include "platform/sim/sim_pinger.h"
#include "support/main_window_fixture.h"
#include "support/within.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::MainWindowWorld;
using testing::RecordingMainView;
using testing::Within;
using Texts = std::vector<std::string>;

constexpr auto kLimit = 10s;  // real time allowed for another thread to get somewhere

// Three lines in Asia (HK answers in 100 ms, SG in 55 ms, JP in 1 ms), one in Europe.
constexpr const char* kCatalogue =
    "[Asia]\n"
    "HK={10.0.0.1},95%,1,1\n"
    "SG={10.0.0.2},90%,2,3\n"
    "JP={10.0.0.3},90%,2,3\n"
    "[Europe]\n"
    "DE={10.1.0.1},80%,1,1\n";

class BatchSpeedTestTest : public ::testing::Test {
 protected:
  BatchSpeedTestTest() {
    world_.SetLineList(kCatalogue);
    controller_.table().Listen([this](LineTable::Change change, std::size_t) {
      if (change == LineTable::Change::Reordered) ++resorts_;
    });
  }

  // The tests and the pinger they use; the first line of the first area is selected.
  void Build(SimPinger::Timing timing = SimPinger::Timing::kInstant,
             int langMode = kLangSimplified) {
    tests_.reset();
    world_.app.session.language = langMode;
    controller_.ApplyLanguage(langMode);
    pinger_ = std::make_unique<SimPinger>(timing);
    pinger_->Script("10.0.0.1", SimAnswer::Reply(100));
    pinger_->Script("10.0.0.2", SimAnswer::Reply(55));
    pinger_->Script("10.0.0.3", SimAnswer::Reply(1));
    pinger_->Script("10.1.0.1", SimAnswer::Reply(30));
    world_.app.platform.pinger = pinger_.get();
    pace_ = std::make_unique<VirtualPace>();  // a closed test has released its pace for good
    BatchSpeedTest::Options options;
    options.pace = pace_.get();
    tests_ = std::make_unique<LatencyTests>(
        world_.app, controller_, view_, [] { return WindowPoint{}; }, options);
    controller_.selection().RestoreAtFirstShow();
    resorts_ = 0;
  }

  BatchSpeedTest& batch() { return tests_->batch(); }
  LineTable& table() { return controller_.table(); }
  WindowState<MainControl>& state() { return controller_.state(); }

  // The producer waits for its next row; the clock moves 50 ms; it queues the row and waits again.
  void StepRow() {
    ASSERT_TRUE(pace_->AwaitWaiting(1, kLimit));
    pace_->Advance(BatchSpeedTest::kRowInterval);
    ASSERT_TRUE(pace_->AwaitWaiting(1, kLimit));
  }
  // After a pause the producer ends at its next row: when it waits for that row, the clock
  // moves on and it queues the row first. (One started just before the pause may end before
  // it ever waits.)
  void StepRowAndEnd() {
    ASSERT_TRUE(Within(kLimit, [&] {
      if (!batch().ProducerRunning()) return true;
      if (pace_->AwaitWaiting(1, 1ms)) pace_->Advance(BatchSpeedTest::kRowInterval);
      return false;
    }));
  }
  // Every queued task has run.
  void AwaitTasks() {
    ASSERT_TRUE(Within(kLimit, [&] {
      WorkerPool::Counts counts = batch().PoolCounts();
      return counts.queued == 0 && counts.busy == 0;
    }));
  }
  // One whole pass over the table, its tasks run, and the main thread's posted work done.
  void RunPass() {
    for (std::size_t i = 0; i < table().RowCount(); ++i) StepRow();
    AwaitTasks();
    world_.scheduler.RunPosted();
  }

  Texts Column(int column) {
    Texts texts;
    for (std::size_t row = 0; row < table().RowCount(); ++row)
      texts.push_back(table().CellText(row, column));
    return texts;
  }
  std::vector<int32_t> LostTimes() {
    std::vector<int32_t> lost;
    for (const auto& row : table().Rows()) lost.push_back(table().LostTimes(*row));
    return lost;
  }

  MainWindowWorld world_;
  RecordingMainView view_;
  MainWindowController controller_{world_.app, view_, world_.gameRoutes};
  std::unique_ptr<VirtualPace> pace_;
  std::unique_ptr<SimPinger> pinger_;
  std::unique_ptr<LatencyTests> tests_;
  int resorts_ = 0;
};

TEST(ShownLatencyTest, NineTenthsOfTheRoundTripTruncated) {
  const std::pair<int, int> cases[] = {{100, 90}, {55, 49}, {1, 0}, {0, 0}, {11, 9}, {3999, 3599}};
  for (auto [roundTrip, shown] : cases) EXPECT_EQ(ShownLatencyMs(roundTrip), shown) << roundTrip;
}

TEST_F(BatchSpeedTestTest, ButtonStartsAndPausesInEveryLanguage) {
  struct Case {
    int lang;
    std::string running, idle;
  };
  const Case cases[] = {
      {kLangSimplified, "暂停测速", "批量测速"},
      {kLangEnglish, "Pause Speed", "Bat Speed"},
      {kLangTraditional, ToTraditional("暂停测速"), ToTraditional("批量测速")},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    world_.app.session.language = c.lang;
    controller_.ApplyLanguage(c.lang);
    table().SetSort(kNameColumn, SortDirection::Descending);
    resorts_ = 0;

    controller_.ToggleBatchTest();
    EXPECT_TRUE(world_.app.session.lines.speedTestRunning);
    EXPECT_EQ(state().Caption(MainControl::batchTestButton), c.running);
    EXPECT_EQ(table().SortColumn(), kDelayColumn);
    EXPECT_EQ(table().Direction(), SortDirection::Ascending);
    EXPECT_TRUE(controller_.timer(MainTimer::tableResort).Running());
    EXPECT_EQ(resorts_, 0);  // the sort is set, the rows are sorted by the passes and tableResort

    controller_.ToggleBatchTest();
    EXPECT_FALSE(world_.app.session.lines.speedTestRunning);
    EXPECT_EQ(state().Caption(MainControl::batchTestButton), c.idle);
    EXPECT_FALSE(controller_.timer(MainTimer::tableResort).Running());
    EXPECT_EQ(resorts_, 1);  // pausing re-sorts once
    StepRowAndEnd();
  }
  EXPECT_EQ(batch().ProducersStarted(), 3u);
}

TEST_F(BatchSpeedTestTest, EveryPassCountsOnePingSentPerRowAndTheLossOfThoseUnanswered) {
  Build();
  pinger_->Script("10.0.0.2", std::vector<SimAnswer>{SimAnswer::NoReply(), SimAnswer::Reply(55)});
  pinger_->Script("10.0.0.3", SimAnswer::NoReply());
  EXPECT_EQ(Column(kLossColumn), (Texts{"NA", "NA", "NA"}));  // before the first ping
  controller_.ToggleBatchTest();
  RunPass();
  // Rows by name, whatever the re-sort did.
  auto lossOf = [&](const std::string& name) {
    for (std::size_t row = 0; row < table().RowCount(); ++row)
      if (table().Row(row)->name == name) return table().CellText(row, kLossColumn);
    return std::string("missing");
  };
  EXPECT_EQ(lossOf("HK"), "0%");
  EXPECT_EQ(lossOf("SG"), "100%");
  EXPECT_EQ(lossOf("JP"), "100%");
  RunPass();
  EXPECT_EQ(lossOf("HK"), "0%");
  EXPECT_EQ(lossOf("SG"), "50%");
  EXPECT_EQ(lossOf("JP"), "100%");
  for (const auto& row : table().Rows()) EXPECT_EQ(table().Counts(*row).sent, 2) << row->name;
  controller_.ToggleBatchTest();
  StepRowAndEnd();
  AwaitTasks();
  // Pings after the pause store nothing: the counts stay.
  for (const auto& row : table().Rows()) EXPECT_EQ(table().Counts(*row).sent, 2) << row->name;
}

TEST_F(BatchSpeedTestTest, NoLineInTheLineListOnlyMovesTheFocus) {
  Build();
  state().SetItems(MainControl::lineList, {"  "});
  state().SetItemIndex(MainControl::lineList, 0);
  controller_.ToggleBatchTest();
  EXPECT_FALSE(world_.app.session.lines.speedTestRunning);
  EXPECT_EQ(view_.focus, (std::vector<int>{static_cast<int>(MainControl::lineList)}));
  EXPECT_EQ(batch().ProducersStarted(), 0u);
  EXPECT_EQ(state().Caption(MainControl::batchTestButton), "批量测速");
}

TEST_F(BatchSpeedTestTest, PassStoresNineTenthsOfEachRoundTripAndResortsOnTheMainThread) {
  Build();
  controller_.ToggleBatchTest();
  for (int row = 0; row < 3; ++row) StepRow();
  AwaitTasks();
  // The values are in; the re-sort after the pass waits for the main thread.
  EXPECT_EQ(Column(kNameColumn), (Texts{"HK", "SG", "JP"}));
  EXPECT_EQ(Column(kDelayColumn), (Texts{"90", "49", "0"}));
  EXPECT_EQ(resorts_, 0);
  world_.scheduler.RunPosted();
  EXPECT_EQ(resorts_, 1);
  EXPECT_EQ(Column(kNameColumn), (Texts{"JP", "SG", "HK"}));
  // Pings of the batch test: 56 data bytes, TTL 64, 4000 ms.
  pinger_->RecordRequests(true);
  StepRow();
  AwaitTasks();
  ASSERT_EQ(pinger_->Requests().size(), 1u);
  EXPECT_EQ(pinger_->Requests()[0].host, "10.0.0.3");  // the next pass walks the new order
  EXPECT_EQ(pinger_->Requests()[0].payloadBytes, 56);
  EXPECT_EQ(pinger_->Requests()[0].ttl, 64);
  EXPECT_EQ(pinger_->Requests()[0].timeoutMs, 4000);
}

TEST_F(BatchSpeedTestTest, LineWithoutReplyShowsTheFailureTextAndLosesOnePingPerPass) {
  struct Case {
    int lang;
    std::string failure;
  };
  const Case cases[] = {{kLangSimplified, "禁ping"},
                        {kLangEnglish, "Unknown"},
                        {kLangTraditional, ToTraditional("禁ping")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Build(SimPinger::Timing::kInstant, c.lang);
    // HK is silent; SG's only answer is a router's "unreachable"; JP's name does not resolve.
    pinger_->Script("10.0.0.1", SimAnswer::NoReply());
    pinger_->Script("10.0.0.2", SimAnswer::Unreachable(7));
    pinger_->Script("10.0.0.3", {SimAnswer::Reply(20), SimAnswer::Unresolved()});
    controller_.ToggleBatchTest();

    RunPass();
    EXPECT_EQ(Column(kNameColumn), (Texts{"JP", "HK", "SG"}));  // the failures sort last
    EXPECT_EQ(Column(kDelayColumn), (Texts{"18", c.failure, c.failure}));
    EXPECT_EQ(LostTimes(), (std::vector<int32_t>{0, 1, 1}));
    RunPass();
    EXPECT_EQ(Column(kDelayColumn), (Texts{c.failure, c.failure, c.failure}));
    EXPECT_EQ(LostTimes(), (std::vector<int32_t>{1, 2, 2}));
    RunPass();
    EXPECT_EQ(LostTimes(), (std::vector<int32_t>{1, 3, 3}));

    controller_.ToggleBatchTest();
    StepRowAndEnd();
  }
}

TEST_F(BatchSpeedTestTest, TableResortTimerResortsEveryTwoSecondsWhileTheTestRuns) {
  Build();
  controller_.ToggleBatchTest();
  world_.scheduler.Advance(1999);
  EXPECT_EQ(resorts_, 0);
  world_.scheduler.Advance(1);
  EXPECT_EQ(resorts_, 1);
  world_.scheduler.Advance(4000);
  EXPECT_EQ(resorts_, 3);
  controller_.ToggleBatchTest();  // pause: one re-sort, then tableResort stops
  world_.scheduler.Advance(10000);
  EXPECT_EQ(resorts_, 4);
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, PausedTestStoresNothingFromPingsAlreadyOnTheirWay) {
  Build(SimPinger::Timing::kVirtual);
  controller_.ToggleBatchTest();
  StepRow();
  StepRow();
  ASSERT_TRUE(pinger_->AwaitInFlight(2, kLimit));  // HK and SG are being pinged

  controller_.ToggleBatchTest();
  EXPECT_EQ(state().Caption(MainControl::batchTestButton), "批量测速");
  // The producer was waiting for its next row: it queues JP, sees the pause and ends.
  StepRowAndEnd();
  ASSERT_TRUE(pinger_->AwaitInFlight(3, kLimit));
  pinger_->Advance(100);
  AwaitTasks();
  world_.scheduler.RunPosted();
  EXPECT_EQ(pinger_->PingsTo("10.0.0.1"), 1u);
  EXPECT_EQ(pinger_->PingsTo("10.0.0.3"), 1u);  // queued after the pause: still pinged
  EXPECT_EQ(Column(kDelayColumn), (Texts{"NA", "NA", "NA"}));
  EXPECT_EQ(LostTimes(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(BatchSpeedTestTest, StartingAgainBeforeTheProducerNoticedThePauseKeepsOneProducer) {
  Build();
  controller_.ToggleBatchTest();
  StepRow();
  controller_.ToggleBatchTest();  // pause
  controller_.ToggleBatchTest();  // and start again while the producer waits for its next row
  EXPECT_TRUE(batch().ProducerRunning());
  StepRow();
  StepRow();
  AwaitTasks();
  EXPECT_EQ(batch().ProducersStarted(), 1u);
  // One pass, one ping per line: no second producer walks the table.
  for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
    EXPECT_EQ(pinger_->PingsTo(host), 1u) << host;

  controller_.ToggleBatchTest();
  StepRowAndEnd();
  controller_.ToggleBatchTest();  // the old producer has ended: a new one starts
  EXPECT_EQ(batch().ProducersStarted(), 2u);
  controller_.ToggleBatchTest();
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, AreaChangesAreRefusedWhileTheTestRuns) {
  Build();
  controller_.ToggleBatchTest();
  controller_.SelectArea(1);
  ASSERT_EQ(view_.MessageTexts(), (Texts{"请先关闭测速"}));
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(Column(kNameColumn), (Texts{"HK", "SG", "JP"}));

  controller_.ToggleBatchTest();
  controller_.SelectArea(1);
  EXPECT_EQ(Column(kNameColumn), (Texts{"DE"}));
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, TaskWhoseRowIsGoneStoresNothing) {
  Build(SimPinger::Timing::kVirtual);
  controller_.ToggleBatchTest();
  StepRow();
  ASSERT_TRUE(pinger_->AwaitInFlight(1, kLimit));  // HK is being pinged
  std::weak_ptr<LineRecord> hk = table().Row(0);

  // Pause, show Europe, start again before HK's reply: the task finds the test running and its
  // row gone.
  controller_.ToggleBatchTest();
  controller_.SelectArea(1);
  controller_.ToggleBatchTest();
  EXPECT_TRUE(hk.expired());
  pinger_->Advance(100);
  ASSERT_TRUE(pinger_->AwaitInFlight(0, kLimit));
  // The old producer goes on through the slots of the rows that are gone, then walks the new
  // table.
  StepRow();
  StepRow();
  StepRow();
  ASSERT_TRUE(pinger_->AwaitInFlight(1, kLimit));
  pinger_->Advance(30);
  AwaitTasks();
  EXPECT_EQ(Column(kDelayColumn), (Texts{"27"}));
  EXPECT_EQ(pinger_->PingsTo("10.0.0.2"), 0u);  // dropped rows are not queued
  EXPECT_EQ(batch().ProducersStarted(), 1u);
  controller_.ToggleBatchTest();
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, EmptyTableQueuesNothingAndTheProducerKeepsChecking) {
  Build();
  controller_.EditLineSearch("nothing matches");
  controller_.SearchLines();
  ASSERT_EQ(table().RowCount(), 0u);
  ASSERT_FALSE(state().Text(MainControl::lineList).empty());
  controller_.ToggleBatchTest();
  for (int i = 0; i < 5; ++i) StepRow();
  EXPECT_EQ(batch().PoolCounts().completed, 0u);
  EXPECT_TRUE(batch().ProducerRunning());
  controller_.ToggleBatchTest();
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, ConnectionEndsTheTestWithoutResorting) {
  Build();
  controller_.ToggleBatchTest();
  StepRow();
  AwaitTasks();
  batch().End();
  EXPECT_FALSE(world_.app.session.lines.speedTestRunning);
  EXPECT_EQ(state().Caption(MainControl::batchTestButton), "批量测速");
  EXPECT_FALSE(controller_.timer(MainTimer::tableResort).Running());
  EXPECT_EQ(resorts_, 0);
  StepRowAndEnd();
  // The button starts it again afterwards.
  controller_.ToggleBatchTest();
  EXPECT_TRUE(world_.app.session.lines.speedTestRunning);
  EXPECT_EQ(batch().ProducersStarted(), 2u);
  batch().End();
  StepRowAndEnd();
}

TEST_F(BatchSpeedTestTest, CloseInterruptsPingsInFlightAndStopsForGood) {
  Build(SimPinger::Timing::kVirtual);
  pinger_->Script("10.0.0.1", SimAnswer::NoReply());  // waits the whole 4000 ms
  controller_.ToggleBatchTest();
  StepRow();
  StepRow();
  ASSERT_TRUE(pinger_->AwaitInFlight(2, kLimit));

  auto start = std::chrono::steady_clock::now();
  batch().Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit);
  EXPECT_FALSE(batch().ProducerRunning());
  EXPECT_EQ(pinger_->InFlight(), 0u);
  EXPECT_EQ(Column(kDelayColumn), (Texts{"NA", "NA", "NA"}));
  EXPECT_EQ(LostTimes(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(state().Caption(MainControl::batchTestButton), "批量测速");

  controller_.ToggleBatchTest();  // after the close nothing starts
  EXPECT_FALSE(world_.app.session.lines.speedTestRunning);
  EXPECT_EQ(batch().ProducersStarted(), 1u);
}

}  // namespace
}  // namespace tarvo
