/*
 * Keeps the line rows as shared records in one mutex-guarded vector, and derives from them each
 * cell's text, the latency band colours and a merge sort by the chosen column. Worker threads call
 * StoreDelay and StoreLoss, which update a record's delay, counts and time stamp under the lock
 * and then post at most one pending Values notice to the main thread through the Scheduler.
 * Main-thread calls such as Add, Clear, Resort and SetFocused change the rows or the focus and
 * tell the listener at once. Per-record answer counts live in a map keyed by record address,
 * emptied only by Clear.
 */
#include "lines/line_table.h"

#include <numeric>

#include "platform/scheduler.h"
#include "util/chinese.h"
#include "util/text.h"

namespace tarvo {

namespace {

// Upper bounds (inclusive) of the latency bands.
constexpr int32_t kFastLimitMs = 200;
constexpr int32_t kGoodLimitMs = 250;
constexpr int32_t kFairLimitMs = 300;

// A function-local static, so the conversion runs once on first use, and C++ makes that first
// initialisation thread-safe.
const std::string& TimedOutTraditional() {
  static const std::string text = ToTraditional(kTimedOutText);
  return text;
}

// One row's sort key, taken under the lock.
struct SortKey {
  int32_t number = 0;
  std::string text;
};

// +1 / -1 as the row comparison answers: never 0.
int CompareKeys(const SortKey& a, const SortKey& b, bool byNumber, SortDirection direction) {
  // Equal keys give greater == false, so ascending answers -1 (left first) and descending +1
  // (right first). With MergeSort this keeps ties in order ascending and reverses them descending;
  // for example, delays 5 and 5 sorted descending give +1, so the later row comes out first.
  bool greater = byNumber ? a.number > b.number : CompareUtf16(a.text, b.text) > 0;
  if (direction == SortDirection::Ascending) return greater ? 1 : -1;
  return greater ? -1 : 1;
}

// A merge sort of `order` that always merges in ascending fashion: the right run's element is
// taken when the comparison of (left, right) is positive, else the left one.
template <typename Compare>
void MergeSort(std::vector<uint32_t>& order, std::vector<uint32_t>& buffer, std::size_t lo,
               std::size_t hi, const Compare& compare) {
  if (hi - lo < 2) return;
  std::size_t mid = lo + (hi - lo) / 2;
  MergeSort(order, buffer, lo, mid, compare);
  MergeSort(order, buffer, mid, hi, compare);
  std::size_t left = lo, right = mid, out = lo;
  // A non-positive answer takes the left element, which is what keeps an ascending sort stable.
  while (left < mid && right < hi)
    buffer[out++] = compare(order[left], order[right]) > 0 ? order[right++] : order[left++];
  while (left < mid) buffer[out++] = order[left++];
  while (right < hi) buffer[out++] = order[right++];
  // The merged run is copied back into `order` so the enclosing level merges sorted runs; `buffer`
  // needs the same size as `order`.
  std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(lo),
            buffer.begin() + static_cast<std::ptrdiff_t>(hi),
            order.begin() + static_cast<std::ptrdiff_t>(lo));
}

}  // namespace

std::optional<Rgb> LatencyBackground(std::string_view delay) {
  // Either script of the time-out text is checked before any number is parsed.
  if (delay == kTimedOutText || delay == TimedOutTraditional()) return kTimedOutColor;
  if (delay == "NA") return std::nullopt;
  // Text that does not parse becomes 0 and lands in the first band. For example, "230" is above
  // 200 and at most 250, so it gives kGoodColor.
  int32_t value = ParseInt32(delay).value_or(0);
  if (value < 0) return std::nullopt;
  if (value <= kFastLimitMs) return kFastColor;
  if (value <= kGoodLimitMs) return kGoodColor;
  if (value <= kFairLimitMs) return kFairColor;
  return kSlowColor;
}

LineTable::LineTable(Scheduler* mainThread) : mainThread_(mainThread) {}

void LineTable::Notify(Change change, std::size_t row) {
  if (listener_) listener_(change, row);
}

void LineTable::Clear() {
  {
    std::lock_guard lock(mutex_);
    rows_.clear();
    answers_.clear();
  }
  focused_.reset();
  Notify(Change::Reset);
}

void LineTable::Add(std::shared_ptr<LineRecord> record) {
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(record));
    index = rows_.size() - 1;
  }
  Notify(Change::RowAdded, index);
}

std::size_t LineTable::RowCount() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

std::shared_ptr<LineRecord> LineTable::Row(std::size_t index) const {
  std::lock_guard lock(mutex_);
  // Hands out a shared_ptr copy, so the caller keeps the record alive even after Clear or Resort
  // drops it from rows_.
  return index < rows_.size() ? rows_[index] : nullptr;
}

std::optional<std::size_t> LineTable::IndexOf(const LineRecord* record) const {
  if (!record) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].get() == record) return i;
  return std::nullopt;
}

std::vector<std::shared_ptr<LineRecord>> LineTable::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

// CellText and Resort call this with mutex_ held, so delay is read without locking again; an
// unknown column gives empty text.
std::string LineTable::TextOf(const LineRecord& record, int column) const {
  switch (column) {
    case kNameColumn:
      return record.name;
    case kDelayColumn:
      return record.delay;
    case kOnlineRateColumn:
      return record.onlineRate;
    case kModeTwoColumn:
      return record.modeTwoSupport;
    case kLossColumn:
      return LossText({record.pingsSent, record.pingsLost});
    default:
      return {};
  }
}

std::string LineTable::CellText(std::size_t row, int column) const {
  std::lock_guard lock(mutex_);
  if (row >= rows_.size()) return {};
  return TextOf(*rows_[row], column);
}

CellLook LineTable::Look(std::size_t row) const {
  CellLook look;
  std::string delay;
  {
    std::lock_guard lock(mutex_);
    if (row >= rows_.size()) return look;
    // The focus is compared by pointer, so only the record given to SetFocused is highlighted.
    if (rows_[row] == focused_) {
      look.background = kFocusedRowColor;
      look.bold = true;
      look.blueText = true;
    }
    delay = rows_[row]->delay;
  }
  // A latency colour replaces the focus background, but the focused row's bold blue font stays;
  // "NA" and negative delays leave the focus colour.
  if (std::optional<Rgb> latency = LatencyBackground(delay)) look.background = latency;
  return look;
}

CellLook LineTable::Look(std::size_t row, int column) const {
  CellLook look = Look(row);
  // Only the loss cell reads the counts, under a fresh lock, since a worker may have stored a ping
  // since Look(row).
  if (column != kLossColumn) return look;
  PingCounts counts;
  {
    std::lock_guard lock(mutex_);
    if (row >= rows_.size()) return look;
    counts = {rows_[row]->pingsSent, rows_[row]->pingsLost};
  }
  if (std::optional<Rgb> loss = LossBackground(counts)) look.background = loss;
  return look;
}

void LineTable::SetSort(int column, SortDirection direction) {
  sortColumn_ = column;
  direction_ = direction;
}

void LineTable::SortByColumn(int column) {
  sortColumn_ = column;
  // The direction flips even when the column changes, so clicking a new column after an ascending
  // sort sorts it descending.
  direction_ =
      direction_ == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending;
  Resort();
}

void LineTable::Resort() {
  {
    std::lock_guard lock(mutex_);
    const bool byNumber = sortColumn_ == kDelayColumn || sortColumn_ == kLossColumn;
    std::vector<SortKey> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // Every key is taken under the lock before sorting, so worker writes cannot change a key
      // mid-sort. A delay that does not parse gets kUnmeasuredDelayKey, which ascending puts after
      // smaller measured values.
      if (sortColumn_ == kDelayColumn)
        keys[i].number = ParseInt32(rows_[i]->delay).value_or(kUnmeasuredDelayKey);
      else if (sortColumn_ == kLossColumn)
        keys[i].number = LossSortKey({rows_[i]->pingsSent, rows_[i]->pingsLost});
      else
        keys[i].text = TextOf(*rows_[i], sortColumn_);
    }
    // Indices are sorted rather than pointers, so keys[a] stays tied to rows_[a] until the final
    // reorder.
    std::vector<uint32_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<uint32_t> buffer(order.size());
    const SortDirection direction = direction_;
    MergeSort(order, buffer, 0, order.size(), [&](uint32_t a, uint32_t b) {
      return CompareKeys(keys[a], keys[b], byNumber, direction);
    });
    std::vector<std::shared_ptr<LineRecord>> sorted;
    sorted.reserve(rows_.size());
    // Each pointer is moved out exactly once because `order` is a permutation of 0 to n-1.
    for (uint32_t index : order) sorted.push_back(std::move(rows_[index]));
    rows_ = std::move(sorted);
  }
  Notify(Change::Reordered);
}

std::optional<std::size_t> LineTable::FocusedIndex() const {
  return IndexOf(focused_.get());
}

void LineTable::SetFocused(const std::shared_ptr<LineRecord>& record) {
  // A record not in rows_ becomes null, so null and unknown records both clear the focus; the
  // listener hears Focus only when the focused record changes.
  std::shared_ptr<LineRecord> next = record && IndexOf(record.get()) ? record : nullptr;
  if (next == focused_) return;
  focused_ = std::move(next);
  Notify(Change::Focus);
}

std::shared_ptr<LineRecord> LineTable::RowAfter(const LineRecord* record) const {
  std::lock_guard lock(mutex_);
  if (rows_.empty()) return nullptr;
  // The loop stops before the last index, so the last row, an unknown record and null all fall
  // through to the first row. With rows A, B, C, B gives C and C gives A.
  for (std::size_t i = 0; i + 1 < rows_.size(); ++i)
    if (rows_[i].get() == record) return rows_[i + 1];
  return rows_.front();
}

void LineTable::StoreDelay(const std::shared_ptr<LineRecord>& record, std::string delay) {
  if (!record) return;
  {
    std::lock_guard lock(mutex_);
    record->delay = std::move(delay);
    ++record->pingsSent;
    Stamp(*record);
    // The answer is counted only while the record is still a row; a record dropped by Clear
    // updates its own fields but no count.
    CountAnswer(record.get());
  }
  AnnounceValues();
}

void LineTable::StoreLoss(const std::shared_ptr<LineRecord>& record, std::string failureText) {
  if (!record) return;
  {
    std::lock_guard lock(mutex_);
    record->delay = std::move(failureText);
    ++record->pingsSent;
    ++record->pingsLost;
    Stamp(*record);
    CountAnswer(record.get());
  }
  AnnounceValues();
}

void LineTable::Stamp(LineRecord& record) {
  // Runs with mutex_ held by the caller, so a SetClock on another thread cannot swap clock_
  // mid-call.
  record.measuredAt = clock_ ? clock_() : std::chrono::steady_clock::now();
}

void LineTable::SetClock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

std::chrono::steady_clock::time_point LineTable::Now() const {
  std::lock_guard lock(mutex_);
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

PingCounts LineTable::Counts(const LineRecord& record) const {
  std::lock_guard lock(mutex_);
  return {record.pingsSent, record.pingsLost};
}

std::optional<std::chrono::steady_clock::time_point> LineTable::MeasuredAt(
    const LineRecord& record) const {
  std::lock_guard lock(mutex_);
  return record.measuredAt;
}

void LineTable::CountAnswer(const LineRecord* record) {
  // The linear scan keeps records no longer in rows_ from adding map entries.
  for (const std::shared_ptr<LineRecord>& row : rows_) {
    if (row.get() != record) continue;
    ++answers_[record];
    return;
  }
}

uint64_t LineTable::Answers(const LineRecord& record) const {
  std::lock_guard lock(mutex_);
  auto found = answers_.find(&record);
  return found == answers_.end() ? 0 : found->second;
}

std::string LineTable::Delay(const LineRecord& record) const {
  std::lock_guard lock(mutex_);
  return record.delay;
}

int32_t LineTable::LostTimes(const LineRecord& record) const {
  std::lock_guard lock(mutex_);
  return record.pingsLost;
}

void LineTable::AnnounceValues() {
  // exchange(true) lets only the first write since the last delivered notice post a task; later
  // writes return early, so a burst of results gives one Values notice.
  if (!mainThread_ || valuesNoticePending_.exchange(true)) return;
  // The task holds a weak copy of alive_, so once the table is destroyed it finds it expired and
  // does nothing.
  std::weak_ptr<LineTable*> alive = alive_;
  mainThread_->Post([alive] {
    std::shared_ptr<LineTable*> table = alive.lock();
    // The pending flag is cleared before Notify, so a write made while the listener runs posts a
    // fresh notice.
    if (!table) return;
    (*table)->valuesNoticePending_ = false;
    (*table)->Notify(Change::Values);
  });
}

}  // namespace tarvo
