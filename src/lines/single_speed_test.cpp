/*
 * Runs the single latency test as a chain on the main thread. TestChosenLine resolves the selected
 * line's address and starts a series, SendNext queues one ping on BackgroundPinger's worker
 * thread, and Replied, posted back through the Scheduler, lists the reply, updates the loss line
 * and sends the next ping. This continues until kPingCount pings are sent or an unlisted outcome
 * ends the series. A series counter captured with each ping lets replies from a superseded series
 * be dropped.
 */
#include "lines/single_speed_test.h"

#include "lines/latency_pings.h"
#include "lines/line_catalogue.h"
#include "lines/line_loss.h"
#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

namespace {

// A reply this slow (or none) is listed as a time-out.
constexpr int kTimedOutFromMs = 1000;
// The line list's placeholder item that names no line.
constexpr std::string_view kChooseServerItem = "选择服务器";

// Whether a reply is listed; the others (no address, no socket, the program closing) end the
// series.
bool Listed(PingOutcome outcome) {
  return outcome == PingOutcome::kReply || outcome == PingOutcome::kTimedOut ||
         outcome == PingOutcome::kIcmpError;
}

}  // namespace

bool SingleReplyLost(const PingResult& reply) {
  // A time-out or ICMP error is listed but counts as lost, as does any reply of 1000 ms or more.
  return reply.outcome != PingOutcome::kReply || reply.ElapsedMs() >= kTimedOutFromMs;
}

std::string SingleTestLossText(int32_t sent, int32_t lost, int langMode) {
  std::string text = PickText(langMode, "Loss: ", "丢包率：") + LossText({sent, lost});
  // The counts are appended only after a reply; for example, sent 7 and lost 1 append " (1/7)".
  if (sent > 0) text += " (" + std::to_string(lost) + "/" + std::to_string(sent) + ")";
  return text;
}

std::string ReplyLine(const std::string& lineName, const PingResult& reply) {
  // An "unreachable" from a router on the way is no reply from the line.
  const int t = reply.outcome == PingOutcome::kReply ? reply.ElapsedMs() : kTimedOutFromMs;
  if (t >= kTimedOutFromMs) return "Request timed out.";
  // A 0 ms reply reads as below 1 ms; 35 ms gives "<name>:  time=35 ms".
  if (t == 0) return lineName + ":  time<1 ms";
  return lineName + ":  time=" + std::to_string(t) + " ms";
}

// --- The dialog ---

SpeedTestDialogController::SpeedTestDialogController(const Session& session) : session_(session) {}

void SpeedTestDialogController::Show(WindowPoint at) {
  const int lang = session_.language;
  state_.SetCaption(SpeedTestControl::window, PickText(lang, "Test Speed", "速度测试"));
  state_.SetCaption(SpeedTestControl::retryButton, PickText(lang, "Retry Test", "重新测试"));
  position_ = at;
  shown_ = true;
  if (view_) view_->ShowAt(at);
}

void SpeedTestDialogController::ClearList() {
  state_.SetItems(SpeedTestControl::replyList, {});
}

void SpeedTestDialogController::ICMPReply(const PingResult& reply,
                                          const std::string& lineListText) {
  // With empty text the message shows only when a view is set, and the reply is still listed.
  if (lineListText.empty() && view_)
    view_->ShowMessage(MessageIcon::None,
                       PickText(session_.language, "The error occurred, please retry",
                                "发生错误，请关闭程序再重新运行"));
  // find gives npos without a comma, and substr then keeps the whole text; "A,B" gives "A".
  std::string name = lineListText.substr(0, lineListText.find(','));
  // The items are read, extended and written back, so each reply is appended after the earlier
  // ones.
  std::vector<std::string> lines = state_.Items(SpeedTestControl::replyList);
  lines.push_back(ReplyLine(name, reply));
  state_.SetItems(SpeedTestControl::replyList, std::move(lines));
}

void SpeedTestDialogController::ShowLoss(int32_t sent, int32_t lost) {
  state_.SetCaption(SpeedTestControl::lossLabel, SingleTestLossText(sent, lost, session_.language));
}

void SpeedTestDialogController::Retry() {
  ClearList();
  if (retry_) retry_();
}

// --- Pings off the main thread ---

BackgroundPinger::BackgroundPinger(Pinger& pinger, Scheduler& mainThread)
    : pinger_(pinger), mainThread_(mainThread) {}

BackgroundPinger::~BackgroundPinger() {
  {
    std::lock_guard lock(mutex_);
    // Pending jobs are dropped under the lock, so only a ping already running finishes; Run then
    // sees stopping_ and returns, letting join complete.
    stopping_ = true;
    jobs_.clear();
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundPinger::Ping(PingRequest request, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(request), std::move(reply)});
    // The worker thread starts on the first Ping and serves every later request.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  work_.notify_one();
}

void BackgroundPinger::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released around the blocking ping so Ping and the destructor can take it
    // meanwhile.
    lock.unlock();
    PingResult result = pinger_.Ping(job.request);
    // The posted reply runs only if alive_ still exists on the main thread, so it is skipped once
    // this object is destroyed.
    std::weak_ptr<BackgroundPinger*> alive = alive_;
    mainThread_.Post([alive, reply = std::move(job.reply), result] {
      if (alive.lock()) reply(result);
    });
    lock.lock();
  }
}

// --- The single test ---

SingleSpeedTest::SingleSpeedTest(Parts parts)
    : session_(parts.session),
      state_(parts.state),
      view_(parts.view),
      dialog_(parts.dialog),
      scramble_(parts.scramble),
      mainWindowOrigin_(std::move(parts.mainWindowOrigin)),
      pings_(parts.pinger, parts.mainThread) {}

void SingleSpeedTest::TestChosenLine() {
  const std::string line = state_.Text(MainControl::lineList);
  // With no real line chosen, focus returns to the list and no series starts.
  if (ContainsIgnoreCase(line, kChooseServerItem) || Trim(line).empty()) {
    view_.SetFocus(static_cast<int>(MainControl::lineList));
    return;
  }
  std::string entry =
      session_.catalogue.lineList.ReadString(state_.Text(MainControl::areaList), line);
  if (entry.empty())
    view_.ShowMessage(MessageIcon::None,
                      PickText(session_.language, "Error occurred, please close the program to run",
                               "发生错误，请关闭程序再重新运行"));
  // An empty entry leaves address_ empty, which ends the series below without a ping.
  address_ = entry.empty() ? std::string() : LineEntryAddress(entry, scramble_);

  dialog_.ClearList();
  WindowPoint origin = mainWindowOrigin_ ? mainWindowOrigin_() : WindowPoint{};
  dialog_.Show({origin.left + kDialogOffset.left, origin.top + kDialogOffset.top});

  state_.SetEnabled(MainControl::singleTestButton, false);
  ++series_;  // replies of an earlier series still on their way are not listed
  sent_ = 0;
  answered_ = 0;
  lost_ = 0;
  dialog_.ShowLoss(0, 0);
  running_ = true;
  // Without an address there is nothing to ping: the series ends with an empty list, as it does
  // for a name that does not resolve.
  if (address_.empty()) {
    Finish();
    return;
  }
  SendNext();
}

void SingleSpeedTest::SendNext() {
  ++sent_;
  const uint64_t series = series_;
  // The series number is captured so Replied ignores this reply if another series starts first.
  pings_.Ping(SinglePingRequest(address_),
              [this, series](const PingResult& reply) { Replied(series, reply); });
}

void SingleSpeedTest::Replied(uint64_t series, const PingResult& reply) {
  if (series != series_) return;
  // An outcome that is not listed ends the series without counting or listing the reply.
  if (!Listed(reply.outcome)) {
    Finish();
    return;
  }
  ++answered_;
  if (SingleReplyLost(reply)) ++lost_;
  dialog_.ICMPReply(reply, state_.Text(MainControl::lineList));
  if (series != series_) return;  // a new series started while a message was shown
  dialog_.ShowLoss(answered_, lost_);
  // sent_ counts pings queued, so the seventh reply finishes the series; with sent_ at 3, the
  // fourth ping goes out.
  if (sent_ < kPingCount)
    SendNext();
  else
    Finish();
}

void SingleSpeedTest::Finish() {
  running_ = false;
  // Re-enables the single-test button that TestChosenLine disabled.
  state_.SetEnabled(MainControl::singleTestButton, true);
}

}  // namespace tarvo
