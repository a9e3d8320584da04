#include "app/fastest_line_connect.h"

#include <algorithm>

#include "lines/line_catalogue.h"
#include "util/text.h"

namespace tarvo {

namespace {

// The longest a pass may take: every row queued 50 ms apart, each ping waiting up to 4 s for its
// reply, the pool's ten threads busy with rows that do not answer, and a margin.
constexpr uint64_t kReplyWaitMs = 4000;
constexpr uint64_t kPerRowMs = 450;
constexpr uint64_t kMarginMs = 2000;

}  // namespace

FastestLineConnect::FastestLineConnect(Parts parts)
    : session_(parts.session),
      mainThread_(parts.mainThread),
      window_(parts.window),
      batch_(parts.batch),
      passTimer_(mainThread_.CreateTimer("fastestLinePass", kPollMs, [this] { PassTick(); })) {}

void FastestLineConnect::ConnectToFastestLine() {
  if (pinging_ || !window_.state().Enabled(MainControl::connectButton)) return;
  LineTable& table = window_.table();
  if (table.RowCount() == 0 || EveryRowFresh()) {
    ChooseAndConnect();
    return;
  }
  passRows_ = table.Rows();
  answersBefore_.clear();
  for (const std::shared_ptr<LineRecord>& row : passRows_)
    answersBefore_.push_back(table.Answers(*row));
  startedBatch_ = !batch_.Running();
  if (startedBatch_) window_.ToggleBatchTest();
  if (!batch_.Running()) {  // no line selected: the batch test did not start
    startedBatch_ = false;
    ChooseAndConnect();
    return;
  }
  passDeadlineMs_ = mainThread_.TickMs() + kReplyWaitMs + kMarginMs + kPerRowMs * passRows_.size();
  pinging_ = true;
  passTimer_->Start();
}

bool FastestLineConnect::EveryRowFresh() const {
  const LineTable& table = window_.table();
  const auto now = table.Now();
  for (const std::shared_ptr<LineRecord>& row : table.Rows())
    if (!FreshResult(table.MeasuredAt(*row), now)) return false;
  return true;
}

bool FastestLineConnect::PassDone() const {
  const LineTable& table = window_.table();
  for (std::size_t i = 0; i < passRows_.size(); ++i) {
    if (!table.IndexOf(passRows_[i].get())) continue;  // a row the table no longer holds
    if (table.Answers(*passRows_[i]) <= answersBefore_[i]) return false;
  }
  return true;
}

void FastestLineConnect::PassTick() {
  // The pass ends when every row has a new verdict, when the batch test was ended meanwhile
  // (paused, a connection came up) or when it takes too long; the choice then uses what came.
  if (!PassDone() && batch_.Running() && mainThread_.TickMs() < passDeadlineMs_) return;
  passTimer_->Stop();
  pinging_ = false;
  if (startedBatch_ && batch_.Running()) window_.ToggleBatchTest();  // pause: one re-sort
  startedBatch_ = false;
  passRows_.clear();
  answersBefore_.clear();
  ChooseAndConnect();
}

std::vector<LineMeasurement> FastestLineConnect::Measurements() const {
  const LineTable& table = window_.table();
  std::vector<std::shared_ptr<LineRecord>> rows = table.Rows();
  // In the order of the line list, so that a tie goes to the line listed first whatever the
  // table's sort.
  const std::vector<std::string>& listed = window_.state().Items(MainControl::lineList);
  auto position = [&](const LineRecord& row) {
    return std::find(listed.begin(), listed.end(), row.name) - listed.begin();
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return position(*a) < position(*b); });
  const std::string modeTwoText = L2tpStatusText(true, session_.language);
  std::vector<LineMeasurement> lines;
  for (const std::shared_ptr<LineRecord>& row : rows) {
    LineMeasurement line;
    line.name = row->name;
    line.latencyMs = ParseInt32(table.Delay(*row));
    line.counts = table.Counts(*row);
    line.supportsModeTwo = row->modeTwoSupport == modeTwoText;
    line.measuredAt = table.MeasuredAt(*row);
    lines.push_back(std::move(line));
  }
  return lines;
}

void FastestLineConnect::ChooseAndConnect() {
  const bool modeTwo = window_.state().Checked(MainControl::l2tpModeRadio);
  lastChoice_ = ChooseFastestLine(Measurements(), modeTwo, window_.table().Now());
  const int lang = session_.language;
  const std::string message = FastestLineMessage(lastChoice_, lang);
  if (lastChoice_.outcome != FastestLineOutcome::Picked) {
    window_.view().ShowMessage(MessageIcon::Information, message);
    return;
  }
  // As a click on the line's row: the line list and the current-line label follow it.
  LineTable& table = window_.table();
  for (const std::shared_ptr<LineRecord>& row : table.Rows())
    if (row->name == lastChoice_.line) table.SetFocused(row);
  window_.selection().SelectLine(lastChoice_.line, /*ignoreCase=*/false);
  window_.selection().ShowCurrentLineLabel();
  window_.view().ShowBalloon(ConnectToFastestLineCaption(lang), message, kBalloonMs);
  window_.ConnectChosenLine();
}

}  // namespace tarvo
