/*
 * Tests LineTable: rows kept in insertion order until a resort, column sorting that is stable when
 * ascending and reverses equal keys when descending, latency colours, focus that follows its
 * record, and results stored from worker threads. Results written on other threads are announced
 * through the scheduler given to the table, so listeners run only when RunPosted is called on the
 * test's thread. The last test runs concurrent writes against sorting, drawing and refills to
 * check that the table's shared fields stay consistent.
 */
#include "lines/line_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sim/virtual_scheduler.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

// Builds a record with only the fields that the sorts and colours read; all other fields keep
// their defaults.
std::shared_ptr<LineRecord> Line(std::string name, std::string delay, std::string onlineRate = "",
                                 std::string modeTwoSupport = "") {
  auto line = std::make_shared<LineRecord>();
  line->name = std::move(name);
  line->delay = std::move(delay);
  line->onlineRate = std::move(onlineRate);
  line->modeTwoSupport = std::move(modeTwoSupport);
  return line;
}

std::vector<std::string> Names(const LineTable& table) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < table.RowCount(); ++i)
    names.push_back(table.CellText(i, kNameColumn));
  return names;
}

using Names_ = std::vector<std::string>;

// A new table sorts by delay ascending, but Add only appends; rows keep their order until Resort.
TEST(LineTableTest, StartsSortedByLatencyAscendingAndAddingDoesNotSort) {
  LineTable table;
  EXPECT_EQ(table.SortColumn(), kDelayColumn);
  EXPECT_EQ(table.Direction(), SortDirection::Ascending);
  table.Add(Line("b", "300"));
  table.Add(Line("a", "20"));
  EXPECT_EQ(Names(table), (Names_{"b", "a"}));
  EXPECT_EQ(table.CellText(0, kDelayColumn), "300");
}

// Numeric delays sort by value. Every non-numeric text sorts as one equal key above all measured
// values, so na, unknown, banned and empty keep their insertion order at the end.
TEST(LineTableTest, LatencySortPutsEveryTextThatIsNotANumberAfterTheMeasuredRows) {
  LineTable table;
  for (auto [name, delay] : {std::pair{"na", "NA"},
                             {"slow", "120"},
                             {"unknown", "Unknown"},
                             {"fast", "35"},
                             {"banned", "禁ping"},
                             {"empty", ""},
                             {"zero", "0"}})
    table.Add(Line(name, delay));
  table.Resort();
  EXPECT_EQ(Names(table), (Names_{"zero", "fast", "slow", "na", "unknown", "banned", "empty"}));
}

// Delays: x 10, y 90, and first, second and third all 50. Ascending order is stable, so x, first,
// second, third, y repeats unchanged. Each descending sort reverses the equal 50s again: third,
// second, first, then first, second, third.
TEST(LineTableTest, EqualKeysKeepTheirOrderAscendingAndFlipOnEveryDescendingSort) {
  LineTable table;
  for (const char* name : {"x", "first", "y", "second", "third"})
    table.Add(Line(name, std::string(name).size() == 1 ? (name[0] == 'x' ? "10" : "90") : "50"));
  table.Resort();
  EXPECT_EQ(Names(table), (Names_{"x", "first", "second", "third", "y"}));
  table.Resort();
  EXPECT_EQ(Names(table), (Names_{"x", "first", "second", "third", "y"}));

  table.SetSort(kDelayColumn, SortDirection::Descending);
  table.Resort();
  EXPECT_EQ(Names(table), (Names_{"y", "third", "second", "first", "x"}));
  table.Resort();
  EXPECT_EQ(Names(table), (Names_{"y", "first", "second", "third", "x"}));
}

// 37 rows, with every third one (13 in all) marked NA and the other 24 at 50.
TEST(LineTableTest, EqualKeysReverseWholeInLongerTables) {
  // The reversal holds across merge runs of any size, not only pairs.
  LineTable table;
  Names_ ascending;
  for (int i = 0; i < 37; ++i) {
    std::string name = "r" + std::to_string(i);
    table.Add(Line(name, i % 3 == 0 ? "NA" : "50"));
  }
  table.SetSort(kDelayColumn, SortDirection::Descending);
  table.Resort();
  Names_ names = Names(table);
  Names_ equal50, unmeasured;
  for (const std::string& name : names)
    (std::stoi(name.substr(1)) % 3 == 0 ? unmeasured : equal50).push_back(name);
  // Descending puts the NA group first; within each group the numbers fall, showing that the whole
  // run of equal keys is reversed.
  ASSERT_EQ(names.front(), unmeasured.front());  // 37000000 is the largest key
  for (std::size_t i = 1; i < equal50.size(); ++i)
    EXPECT_GT(std::stoi(equal50[i - 1].substr(1)), std::stoi(equal50[i].substr(1)));
  for (std::size_t i = 1; i < unmeasured.size(); ++i)
    EXPECT_GT(std::stoi(unmeasured[i - 1].substr(1)), std::stoi(unmeasured[i].substr(1)));
}

// Each header click flips the direction, whether the column is new or the same. Online rates b
// 80%, c 90%, a 95% give b, c, a ascending and a, c, b descending.
TEST(LineTableTest, HeaderClickTakesTheColumnAndFlipsTheDirection) {
  LineTable table;
  table.Add(Line("b", "10", "80%"));
  table.Add(Line("a", "20", "95%"));
  table.Add(Line("c", "30", "90%"));
  table.Resort();
  table.SortByColumn(kNameColumn);  // new column after an ascending sort: descending
  EXPECT_EQ(table.SortColumn(), kNameColumn);
  EXPECT_EQ(table.Direction(), SortDirection::Descending);
  EXPECT_EQ(Names(table), (Names_{"c", "b", "a"}));
  table.SortByColumn(kOnlineRateColumn);
  EXPECT_EQ(table.Direction(), SortDirection::Ascending);
  EXPECT_EQ(Names(table), (Names_{"b", "c", "a"}));
  table.SortByColumn(kOnlineRateColumn);  // the same column again flips it too
  EXPECT_EQ(Names(table), (Names_{"a", "c", "b"}));
}

TEST(LineTableTest, TextColumnsCompareByUtf16CodeUnits) {
  LineTable table;
  // U+1F600 is a surrogate pair (D83D DE00), below U+FF61 in UTF-16 but above it in UTF-8.
  for (const char* name : {"ｱ", "😀", "a", "B", "ab", "香港"}) table.Add(Line(name, "NA"));
  table.SetSort(kNameColumn, SortDirection::Ascending);
  table.Resort();
  // B comes before a because capitals have lower code units, and a comes before ab because a
  // prefix sorts first.
  EXPECT_EQ(Names(table), (Names_{"B", "a", "ab", "香港", "😀", "ｱ"}));
}

// Delays of 200 and below take the fast colour, 201 to 250 good, 251 to 300 fair, and anything
// above slow. Other texts without a number (禁ping, Unknown, empty) also take the fast colour, 超时
// in either script takes the timed-out colour, and NA and negative values take none.
TEST(LineTableTest, LatencyColoursAtTheirBoundaries) {
  struct Case {
    std::string delay;
    std::optional<Rgb> background;
  };
  const Case cases[] = {
      {"0", kFastColor},
      {"200", kFastColor},
      {"201", kGoodColor},
      {"250", kGoodColor},
      {"251", kFairColor},
      {"300", kFairColor},
      {"301", kSlowColor},
      {"37000000", kSlowColor},
      {"禁ping", kFastColor},
      {"Unknown", kFastColor},
      {"", kFastColor},
      {"超时", kTimedOutColor},
      {ToTraditional("超时"), kTimedOutColor},
      {"NA", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    EXPECT_EQ(LatencyBackground(c.delay), c.background);
  }
  // These pin the colour constants to their RGB values.
  EXPECT_EQ(kGoodColor, (Rgb{200, 255, 150}));
  EXPECT_EQ(kFairColor, (Rgb{225, 255, 140}));
  EXPECT_EQ(kSlowColor, (Rgb{240, 255, 140}));
  EXPECT_EQ(kFastColor, (Rgb{170, 255, 155}));
}

TEST(LineTableTest, TheFocusedRowIsBoldBlueOverItsLatencyColour) {
  LineTable table;
  auto na = Line("na", "NA");
  auto fast = Line("fast", "120");
  auto negative = Line("negative", "-5");
  for (auto& line : {na, fast, negative}) table.Add(line);

  // An unfocused row without a latency colour gets a default CellLook.
  EXPECT_EQ(table.Look(0), CellLook{});
  EXPECT_EQ(table.Look(1), (CellLook{kFastColor, false, false}));

  // A focused row with no latency colour (NA or negative) gets kFocusedRowColor, while one with a
  // colour keeps it; both flags are set either way.
  table.SetFocused(na);
  EXPECT_EQ(table.Look(0), (CellLook{kFocusedRowColor, true, true}));
  table.SetFocused(fast);
  EXPECT_EQ(table.Look(1), (CellLook{kFastColor, true, true}));
  // Moving the focus returns the previous row to its unfocused look.
  EXPECT_EQ(table.Look(0), CellLook{});
  table.SetFocused(negative);
  EXPECT_EQ(table.Look(2), (CellLook{kFocusedRowColor, true, true}));
}

TEST(LineTableTest, FocusFollowsTheRecordThroughSortsAndEndsWithTheRows) {
  LineTable table;
  auto slow = Line("slow", "300");
  table.Add(slow);
  table.Add(Line("fast", "3"));
  table.FocusRow(0);
  // After the resort, slow moves from index 0 to 1 and stays focused.
  table.Resort();
  EXPECT_EQ(table.Focused(), slow);
  EXPECT_EQ(table.FocusedIndex(), 1u);

  // Focusing a record that is not a row clears the focus; Clear drops it too, and FocusRow on an
  // empty table focuses nothing.
  table.SetFocused(Line("stranger", "1"));  // not a row of the table
  EXPECT_EQ(table.Focused(), nullptr);
  table.FocusRow(0);
  table.Clear();
  EXPECT_EQ(table.Focused(), nullptr);
  table.FocusRow(0);
  EXPECT_EQ(table.Focused(), nullptr);
}

// RowAfter wraps from the last row to the first; a null record or one that is not in the table
// gives the first row, and an empty table gives null.
TEST(LineTableTest, RowAfterWrapsToTheFirstRow) {
  LineTable table;
  EXPECT_EQ(table.RowAfter(nullptr), nullptr);
  auto a = Line("a", "NA"), b = Line("b", "NA");
  table.Add(a);
  table.Add(b);
  EXPECT_EQ(table.RowAfter(a.get()), b);
  EXPECT_EQ(table.RowAfter(b.get()), a);
  EXPECT_EQ(table.RowAfter(nullptr), a);
  auto gone = Line("gone", "NA");
  EXPECT_EQ(table.RowAfter(gone.get()), a);
}

TEST(LineTableTest, StoredResultsReachTheRowAndAreAnnouncedOnceOnTheMainThread) {
  VirtualScheduler scheduler;
  LineTable table(&scheduler);
  std::vector<LineTable::Change> changes;
  table.Listen([&](LineTable::Change change, std::size_t) { changes.push_back(change); });
  auto line = Line("a", "NA");
  table.Add(line);
  // The notice from Add is cleared so that only stored results are counted.
  changes.clear();

  std::thread worker([&] {
    // Three stores from the worker thread are merged into one Values notice, delivered when
    // RunPosted runs. StoreLoss writes its text into the delay and counts a loss, so the delay
    // ends as 禁ping with two losses.
    table.StoreDelay(line, "90");
    table.StoreLoss(line, "禁ping");
    table.StoreLoss(line, "禁ping");
  });
  worker.join();
  EXPECT_TRUE(changes.empty());  // nothing is announced from the worker's thread
  scheduler.RunPosted();
  EXPECT_EQ(changes, std::vector<LineTable::Change>{LineTable::Change::Values});
  EXPECT_EQ(table.Delay(*line), "禁ping");
  EXPECT_EQ(table.LostTimes(*line), 2);
  EXPECT_EQ(table.Answers(*line), 3u);  // a latency and two losses: three pings answered

  // A record the table has dropped still takes a late result, and a late notice after the
  // table is gone does nothing.
  auto orphan = std::make_unique<LineTable>(&scheduler);
  orphan->Add(line);
  orphan->Clear();
  orphan->StoreDelay(line, "12");
  EXPECT_EQ(orphan->Delay(*line), "12");
  // Answers counts results only for the table's rows; the dropped record still takes the delay.
  EXPECT_EQ(orphan->Answers(*line), 0u);  // counted for the rows of the table only
  orphan.reset();
  // The notice posted by the orphan's StoreDelay runs after that table is destroyed and must do
  // nothing.
  scheduler.RunPosted();
}

// Worker threads write results while the main thread sorts, draws and refills the table. Run
// under ThreadSanitizer this proves the one lock covers every shared field.
TEST(LineTableTest, WorkersWriteWhileTheMainThreadSortsDrawsAndRefills) {
  VirtualScheduler scheduler;
  LineTable table(&scheduler);
  constexpr int kRows = 40;
  constexpr int kWorkers = 8;
  constexpr int kWritesPerWorker = 400;
  std::vector<std::shared_ptr<LineRecord>> records;
  for (int i = 0; i < kRows; ++i) {
    records.push_back(Line("line" + std::to_string(i), "NA"));
    table.Add(records.back());
  }

  // All workers spin until go is set, so their writes start together with the main thread's loop.
  std::atomic<bool> go{false};
  // A worker that finds the table empty in the middle of a refill skips its write.
  std::atomic<int> lossesStored{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int n = 0; n < kWritesPerWorker; ++n) {
        // Each worker walks the rows in the table's order at that moment, like the producer.
        std::vector<std::shared_ptr<LineRecord>> rows = table.Rows();
        if (rows.empty()) continue;
        const std::shared_ptr<LineRecord>& row =
            rows[static_cast<std::size_t>(n + w) % rows.size()];
        // Every fourth write is a loss, counted in lossesStored only when it is actually made, so
        // the total can be checked exactly.
        if (n % 4 == 0) {
          table.StoreLoss(row, "Unknown");
          ++lossesStored;
        } else
          table.StoreDelay(row, std::to_string((n * 7 + w) % 400));
      }
    });
  }

  go = true;
  std::size_t drawn = 0;
  for (int round = 0; round < 200; ++round) {
    table.Resort();
    for (std::size_t i = 0; i < table.RowCount(); ++i) {
      drawn += table.CellText(i, kDelayColumn).size();
      (void)table.Look(i);
    }
    // Refills at rounds 49, 99, 149 and 199 add back the same records, so their loss counts remain
    // readable through the table.
    if (round % 50 == 49) {  // a refill while tasks still hold the old records
      table.Clear();
      for (auto& record : records) table.Add(record);
    }
    scheduler.RunPosted();
  }
  for (auto& worker : workers) worker.join();
  // Delivers the notices from writes made after the last round.
  scheduler.RunPosted();

  int lost = 0;
  for (auto& record : records) lost += table.LostTimes(*record);
  EXPECT_EQ(lost, lossesStored.load());  // no count lost to a concurrent write
  EXPECT_GT(lost, 0);
  EXPECT_GT(drawn, 0u);
}

}  // namespace
}  // namespace tarvo
