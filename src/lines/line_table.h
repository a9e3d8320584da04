#pragma once
// The line table: one row per line record, five columns, a sort by the chosen column, the
// latency colours and the focused row. The main thread fills, sorts, focuses and draws it; the
// latency test's worker threads write the ping results (`delay`, the counts) of its records. One
// lock serialises those writes with every read of the two fields and with every change of the row
// order, so a draw or a sort always sees whole values. Records are shared: a task that holds one
// keeps it valid after the table has dropped it, and what it stores then reaches no row.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_loss.h"
#include "lines/line_record.h"

namespace tarvo {

class Scheduler;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class SortDirection { Ascending, Descending };

// How a row's cells are drawn: the background (none: the table's own) and the font.
struct CellLook {
  std::optional<Rgb> background;
  bool bold = false;
  bool blueText = false;
  bool operator==(const CellLook&) const = default;
};

enum LineColumn : int {
  kNameColumn,
  kDelayColumn,
  kOnlineRateColumn,
  kModeTwoColumn,
  kLossColumn,
  kLineColumnCount
};

// The name column gives up 50 pixels to the loss column, so that all five fit the table's width.
inline constexpr int kLineColumnWidths[kLineColumnCount] = {120, 80, 70, 60, 50};
// The order in which the columns are shown: the loss beside the latency.
inline constexpr int kLineColumnDisplayOrder[kLineColumnCount] = {
    kNameColumn, kDelayColumn, kLossColumn, kOnlineRateColumn, kModeTwoColumn};
inline constexpr int kLineHeaderHeight = 22;
inline constexpr int kLineRowHeight = 20;

// Colours of the table.
inline constexpr Rgb kFocusedRowColor{100, 200, 255};
inline constexpr Rgb kSelectionBlendColor{55, 109, 125};
inline constexpr Rgb kTimedOutColor{164, 162, 165};
inline constexpr Rgb kFastColor{170, 255, 155};  // 0 to 200 ms
inline constexpr Rgb kGoodColor{200, 255, 150};  // 201 to 250 ms
inline constexpr Rgb kFairColor{225, 255, 140};  // 251 to 300 ms
inline constexpr Rgb kSlowColor{240, 255, 140};  // above 300 ms
// Colours of the loss cell.
inline constexpr Rgb kNoLossColor{170, 255, 155};    // 0 %
inline constexpr Rgb kSomeLossColor{255, 240, 140};  // up to 5 %
inline constexpr Rgb kHighLossColor{255, 175, 165};  // above 5 %

// The sort key of a latency that is not a number ("NA", a failure text, empty).
inline constexpr int32_t kUnmeasuredDelayKey = 37000000;
// The latency text that is drawn grey.
inline constexpr std::string_view kTimedOutText = "超时";

// Background a latency gives its row: grey for "超时" (either script), none for "NA" and for
// negative numbers, else the band of its value (text that is not a number counts as 0).
std::optional<Rgb> LatencyBackground(std::string_view delay);

class LineTable {
 public:
  // What changed, for the window that draws the table. `row` is the index of an added row.
  enum class Change { Reset, RowAdded, Reordered, Values, Focus };
  using Listener = std::function<void(Change change, std::size_t row)>;

  // `mainThread` receives the notice of values written by other threads; without one, writes
  // from other threads are not announced (the next repaint or re-sort shows them).
  explicit LineTable(Scheduler* mainThread = nullptr);
  LineTable(const LineTable&) = delete;
  LineTable& operator=(const LineTable&) = delete;

  // --- Main thread ---
  void Clear();
  // Appends a row at the end; adding does not sort.
  void Add(std::shared_ptr<LineRecord> record);
  std::size_t RowCount() const;
  std::shared_ptr<LineRecord> Row(std::size_t index) const;  // null outside the table
  std::optional<std::size_t> IndexOf(const LineRecord* record) const;

  // Text of a cell: name, delay, online rate, mode-two support, loss.
  std::string CellText(std::size_t row, int column) const;
  // Background and font of every cell of a row.
  CellLook Look(std::size_t row) const;
  // Background and font of one cell: the row's, except that the loss cell of a pinged row takes
  // the colour of its loss.
  CellLook Look(std::size_t row, int column) const;

  int SortColumn() const { return sortColumn_; }
  SortDirection Direction() const { return direction_; }
  void SetSort(int column, SortDirection direction);
  // The clicked column becomes the sort column, the direction flips, the rows are re-sorted.
  void SortByColumn(int column);
  // Sorts every row by the sort column and direction: rows with equal keys keep their order in
  // an ascending sort and come out reversed in a descending one. Latency and loss sort as
  // numbers, rows not measured after the others.
  void Resort();

  std::shared_ptr<LineRecord> Focused() const { return focused_; }
  std::optional<std::size_t> FocusedIndex() const;
  // Focuses a row of the table; null or a record that is not in the table clears the focus.
  void SetFocused(const std::shared_ptr<LineRecord>& record);
  void FocusRow(std::size_t index) { SetFocused(Row(index)); }
  // The row after `record` in table order; the first row when it is the last or not in the table.
  std::shared_ptr<LineRecord> RowAfter(const LineRecord* record) const;

  void Listen(Listener listener) { listener_ = std::move(listener); }

  // --- Any thread ---
  // The rows in table order at this moment (the batch test's producer walks them).
  std::vector<std::shared_ptr<LineRecord>> Rows() const;
  // A measured latency: `delay` := the text, one more ping sent.
  void StoreDelay(const std::shared_ptr<LineRecord>& record, std::string delay);
  // A lost ping: `delay` := the failure text, one more ping sent and lost (`pingsLost` + 1).
  void StoreLoss(const std::shared_ptr<LineRecord>& record, std::string failureText);
  std::string Delay(const LineRecord& record) const;
  int32_t LostTimes(const LineRecord& record) const;
  PingCounts Counts(const LineRecord& record) const;
  // The time of the latest verdict stored for a record; none before the first.
  std::optional<std::chrono::steady_clock::time_point> MeasuredAt(const LineRecord& record) const;
  // The clock that stamps the verdicts (the steady clock unless a test sets one). Called from
  // the latency test's threads: it must be safe on any thread.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void SetClock(Clock clock);
  // The time on that clock now.
  std::chrono::steady_clock::time_point Now() const;
  // How many pings of a row of the table have been answered (a latency or a loss stored) since
  // the table was last cleared.
  uint64_t Answers(const LineRecord& record) const;

 private:
  void Notify(Change change, std::size_t row = 0);
  void AnnounceValues();
  std::string TextOf(const LineRecord& record, int column) const;  // lock held
  void CountAnswer(const LineRecord* record);                      // lock held
  void Stamp(LineRecord& record);                                  // lock held

  Scheduler* mainThread_;
  mutable std::mutex mutex_;  // rows_ order, LineRecord::delay, LineRecord::pingsLost
  std::vector<std::shared_ptr<LineRecord>> rows_;
  std::map<const LineRecord*, uint64_t> answers_;  // of rows in the table only
  Clock clock_;                                    // under mutex_
  std::shared_ptr<LineRecord> focused_;
  int sortColumn_ = kDelayColumn;
  SortDirection direction_ = SortDirection::Ascending;
  Listener listener_;
  std::atomic<bool> valuesNoticePending_{false};
  // Notices posted to the main thread hold a weak reference: one that arrives after the table
  // is gone does nothing.
  std::shared_ptr<LineTable*> alive_ = std::make_shared<LineTable*>(this);
};

}  // namespace tarvo
