#include "lines/line_loss.h"

#include <gtest/gtest.h>

#include <atomic>

#include "lines/line_table.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

TEST(LineLossTest, TextColourAndSortKeyOfSentAndLostCounts) {
  struct Case {
    PingCounts counts;
    const char* text;
    std::optional<Rgb> background;
    int32_t key;
  };
  const Case cases[] = {
      {{0, 0}, "NA", std::nullopt, kUnmeasuredDelayKey},  // not pinged yet
      {{1, 0}, "0%", kNoLossColor, 0},
      {{40, 0}, "0%", kNoLossColor, 0},
      {{1, 1}, "100%", kHighLossColor, 10000},
      {{20, 1}, "5%", kSomeLossColor, 500},  // exactly 5 %: still yellow
      {{19, 1}, "5%", kHighLossColor, 526},  // 5.3 %: red, though it rounds to 5 %
      {{200, 1}, "1%", kSomeLossColor, 50},  // 0.5 % rounds up
      {{201, 1}, "0%", kSomeLossColor, 49},  // below 0.5 %: shows 0 %, yet not green
      {{3, 1}, "33%", kHighLossColor, 3333},
      {{3, 2}, "67%", kHighLossColor, 6666},
      {{7, 7}, "100%", kHighLossColor, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.counts.sent) + " sent, " + std::to_string(c.counts.lost) +
                 " lost");
    EXPECT_EQ(LossText(c.counts), c.text);
    EXPECT_EQ(LossBackground(c.counts), c.background);
    EXPECT_EQ(LossSortKey(c.counts), c.key);
  }
  EXPECT_TRUE(LossBelow({20, 0}, kLossWarningPercent));
  EXPECT_TRUE(LossBelow({21, 1}, kLossWarningPercent));
  EXPECT_FALSE(LossBelow({20, 1}, kLossWarningPercent));  // 5 % is not under 5 %
  EXPECT_FALSE(LossBelow({0, 0}, kLossWarningPercent));   // nothing known
}

std::shared_ptr<LineRecord> Line(const std::string& name) {
  auto record = std::make_shared<LineRecord>();
  record->name = name;
  record->delay = "NA";
  return record;
}

// Verdicts a row receives in turn: a latency or a loss.
enum Verdict { kReply, kLost };

TEST(LineLossTest, EveryVerdictCountsOnePingSentAndEveryLossOneLost) {
  struct Case {
    std::vector<Verdict> verdicts;
    PingCounts counts;
    const char* shown;
  };
  const Case cases[] = {
      {{}, {0, 0}, "NA"},
      {{kReply}, {1, 0}, "0%"},
      {{kLost}, {1, 1}, "100%"},
      {{kReply, kLost, kReply, kReply}, {4, 1}, "25%"},
      {{kLost, kLost, kReply}, {3, 2}, "67%"},
  };
  for (const Case& c : cases) {
    LineTable table;
    std::shared_ptr<LineRecord> line = Line("HK");
    table.Add(line);
    for (Verdict v : c.verdicts) {
      if (v == kReply)
        table.StoreDelay(line, "35");
      else
        table.StoreLoss(line, "禁ping");
    }
    EXPECT_EQ(table.Counts(*line), c.counts);
    EXPECT_EQ(table.CellText(0, kLossColumn), c.shown);
    EXPECT_EQ(table.LostTimes(*line), c.counts.lost);
    EXPECT_EQ(table.MeasuredAt(*line).has_value(), !c.verdicts.empty());
  }
}

// The catalogue refills the table with fresh records while pings for the old ones are still on
// their way: what those pings bring reaches the old records only, and the new rows start at NA.
TEST(LineLossTest, RowsReplacedByARefillStartAgainAndLateVerdictsOfTheOldRowsReachNoRow) {
  LineTable table;
  std::shared_ptr<LineRecord> old = Line("HK");
  table.Add(old);
  table.StoreLoss(old, "禁ping");
  table.StoreDelay(old, "40");
  ASSERT_EQ(table.CellText(0, kLossColumn), "50%");

  table.Clear();
  std::shared_ptr<LineRecord> fresh = Line("HK");
  table.Add(fresh);
  EXPECT_EQ(table.CellText(0, kLossColumn), "NA");
  EXPECT_EQ(table.Look(0, kLossColumn).background, std::nullopt);

  // A task that still holds the old record stores its verdict after the refill.
  table.StoreLoss(old, "禁ping");
  EXPECT_EQ(table.CellText(0, kLossColumn), "NA");
  EXPECT_EQ(table.Counts(*fresh), (PingCounts{0, 0}));
  EXPECT_EQ(table.Answers(*fresh), 0u);

  table.StoreDelay(fresh, "20");
  EXPECT_EQ(table.CellText(0, kLossColumn), "0%");
  EXPECT_EQ(table.Counts(*old), (PingCounts{3, 2}));  // the old record alone took those
}

TEST(LineLossTest, TheLossCellIsColouredByItsLossAndTheOtherCellsKeepTheRowsLook) {
  LineTable table;
  std::shared_ptr<LineRecord> lossy = Line("lossy"), clean = Line("clean"),
                              unmeasured = Line("new");
  for (const auto& line : {lossy, clean, unmeasured}) table.Add(line);
  table.StoreDelay(lossy, "350");
  table.StoreLoss(lossy, "禁ping");  // the latest verdict is a loss: the failure text
  table.StoreDelay(clean, "350");

  EXPECT_EQ(table.Look(0, kLossColumn).background, kHighLossColor);
  EXPECT_EQ(table.Look(1, kLossColumn).background, kNoLossColor);
  EXPECT_EQ(table.Look(1, kDelayColumn).background, kSlowColor);
  EXPECT_EQ(table.Look(1, kNameColumn), table.Look(1));

  // The focused row keeps bold blue text in its loss cell; an unmeasured one keeps the focus
  // colour there as in its other cells.
  table.FocusRow(2);
  EXPECT_EQ(table.Look(2, kLossColumn), (CellLook{kFocusedRowColor, true, true}));
  table.FocusRow(1);
  EXPECT_EQ(table.Look(1, kLossColumn), (CellLook{kNoLossColor, true, true}));
}

TEST(LineLossTest, SortingByLossPutsTheLeastLossFirstAndUnpingedRowsLast) {
  LineTable table;
  std::shared_ptr<LineRecord> a = Line("a"), b = Line("b"), c = Line("c"), d = Line("d"),
                              e = Line("e");
  for (const auto& line : {a, b, c, d, e}) table.Add(line);
  table.StoreLoss(a, "x");    // 100 %
  table.StoreDelay(c, "10");  // 0 %
  for (int i = 0; i < 3; ++i) table.StoreDelay(d, "10");
  table.StoreLoss(d, "x");    // 25 %
  table.StoreDelay(e, "10");  // 0 %, after c in table order
  // b is not pinged.
  auto names = [&] {
    std::string order;
    for (std::size_t row = 0; row < table.RowCount(); ++row) order += table.Row(row)->name;
    return order;
  };
  table.SetSort(kLossColumn, SortDirection::Descending);
  table.SortByColumn(kLossColumn);  // ascending
  EXPECT_EQ(names(), "cedab");
  table.SortByColumn(kLossColumn);  // descending: equal keys come out reversed
  EXPECT_EQ(names(), "badec");
}

TEST(LineLossTest, VerdictsAreStampedWithTheTablesClock) {
  LineTable table;
  std::atomic<int64_t> seconds{100};
  table.SetClock([&] { return std::chrono::steady_clock::time_point(seconds.load() * 1s); });
  std::shared_ptr<LineRecord> line = Line("HK");
  table.Add(line);
  EXPECT_FALSE(table.MeasuredAt(*line));
  table.StoreDelay(line, "30");
  seconds = 130;
  EXPECT_EQ(table.MeasuredAt(*line), std::chrono::steady_clock::time_point(100s));
  EXPECT_EQ(table.Now(), std::chrono::steady_clock::time_point(130s));
}

}  // namespace
}  // namespace tarvo
