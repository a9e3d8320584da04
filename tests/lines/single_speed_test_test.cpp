/*
 * Tests the single-line speed test, in which choosing a line opens a dialog beside the main
 * window. The test pings that line's host seven times through a simulated pinger, lists one reply
 * line per ping and shows the running loss. The fixture joins a LatencyTests object to a recorded
 * main view, a recording dialog view and a SimPinger. Build must run before a test acts, because
 * it replaces both the pinger and the tests object. Replies reach the dialog only when the world's
 * scheduler runs posted work. Tests therefore pump it with FinishSeries or, with virtual timing,
 * release each ping in turn with ReplyToPing.
 */
#include "lines/single_speed_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "app/latency_tests.h"
#include "platform/sim/sim_pinger.h"
#include "support/main_window_fixture.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::MainWindowWorld;
using testing::RecordingMainView;
using Texts = std::vector<std::string>;

// Bounds every poll in Until, so a stuck series fails the test instead of hanging it.
constexpr auto kLimit = 10s;

// Builds a ping result from an outcome and an elapsed time in milliseconds, for the ReplyLine
// table.
PingResult Result(PingOutcome outcome, int ms) {
  PingResult result;
  result.outcome = outcome;
  result.elapsed = std::chrono::milliseconds(ms);
  return result;
}

// Keeps the dialog's messages and the positions it is shown at. AskYesNo always answers yes, and
// focus, repaint and close do nothing.
class RecordingDialogView : public SpeedTestDialogView {
 public:
  void ShowMessage(MessageIcon, const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override {}
  void ShowAt(WindowPoint at) override { shownAt.push_back(at); }

  Texts messages;
  std::vector<WindowPoint> shownAt;
};

// The address in braces on the first catalogue line, which is the line selected by default.
// Scripts and ping counts key on it.
constexpr const char* kHost = "10.0.0.1";
// The first line's list text is "HK,Fast", while its replies are labelled "HK", because the name
// ends at the first comma.
constexpr const char* kCatalogue =
    "[Asia]\n"
    "HK,Fast={10.0.0.1},95%,1,1\n"
    "SG={10.0.0.2},90%,2,3\n";

class SingleSpeedTestTest : public ::testing::Test {
 protected:
  // The catalogue is loaded once per fixture, since a test may call Build several times.
  SingleSpeedTestTest() { world_.SetLineList(kCatalogue); }

  void Build(SimPinger::Timing timing = SimPinger::Timing::kInstant,
             int langMode = kLangSimplified) {
    // The old tests object goes first, so nothing built over the old pinger is left when the next
    // line frees it.
    tests_.reset();
    world_.app.session.language = langMode;
    pinger_ = std::make_unique<SimPinger>(timing);
    world_.app.platform.pinger = pinger_.get();
    // The main window sits at {120, 80}, and the first test expects the dialog at {420, 100},
    // which is 300 across and 20 down from it.
    tests_ = std::make_unique<LatencyTests>(world_.app, controller_, view_, [] {
      return WindowPoint{120, 80};
    });
    tests_->dialog().SetView(&dialogView_);
    controller_.selection().RestoreAtFirstShow();  // Asia, its first line
  }

  SingleSpeedTest& single() { return tests_->single(); }
  SpeedTestDialogController& dialog() { return tests_->dialog(); }
  // The reply lines now listed in the dialog, one per ping that has been shown.
  Texts Lines() { return dialog().state().Items(SpeedTestControl::replyList); }
  // The main window's single-test button, which is disabled while a series runs and enabled again
  // when it ends.
  bool CesuEnabled() { return controller_.state().Enabled(MainControl::singleTestButton); }

  template <typename Done>
  bool Until(Done done) {
    // Polls every millisecond until done() holds or kLimit passes. It returns false on a timeout,
    // so callers wrap it in ASSERT_TRUE.
    auto end = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Runs the replies that reach the main thread until the series has ended.
  bool FinishSeries() {
    return Until([&] {
      // Runs the reply callbacks posted to the main thread. Without this step no reply is listed
      // and Running never turns false.
      world_.scheduler.RunPosted();
      return !single().Running();
    });
  }
  // Virtual pings: waits for ping number `n` to the line, lets it return after `ms`, and runs the
  // main thread until the series has sent its next ping or ended.
  void ReplyToPing(uint64_t n, int ms) {
    // Ping n is in flight once the pinger has counted n pings to the host. The count runs across
    // series, so after a Retry the numbers go on.
    ASSERT_TRUE(Until([&] { return pinger_->PingsTo(kHost) == n; })) << n;
    // Moving the virtual clock by ms answers the waiting ping after exactly that round trip.
    pinger_->Advance(ms);
    ASSERT_TRUE(Until([&] {
      world_.scheduler.RunPosted();
      // The end of the series is accepted too, so the last ping does not wait for another one that
      // is never sent.
      return pinger_->PingsTo(kHost) > n || !single().Running();
    })) << n;
  }

  MainWindowWorld world_;
  RecordingMainView view_;
  MainWindowController controller_{world_.app, view_, world_.gameRoutes};
  RecordingDialogView dialogView_;
  std::unique_ptr<SimPinger> pinger_;
  std::unique_ptr<LatencyTests> tests_;
};

// A reply under 1000 ms reads "name:  time=N ms", and 0 ms reads "time<1 ms". A reply of 1000 ms
// or more, a time-out and an ICMP error all read "Request timed out."
TEST(ReplyLineTest, ThreeFormsByRoundTrip) {
  const struct {
    PingResult reply;
    const char* line;
  } cases[] = {
      {Result(PingOutcome::kReply, 23), "HK:  time=23 ms"},
      {Result(PingOutcome::kReply, 0), "HK:  time<1 ms"},
      {Result(PingOutcome::kReply, 999), "HK:  time=999 ms"},
      {Result(PingOutcome::kReply, 1000), "Request timed out."},
      {Result(PingOutcome::kTimedOut, 1000), "Request timed out."},
      {Result(PingOutcome::kTimedOut, 1003), "Request timed out."},
      // A router's "unreachable" is no reply from the line, however fast it came.
      {Result(PingOutcome::kIcmpError, 4), "Request timed out."},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyLine("HK", c.reply), c.line);
}

TEST_F(SingleSpeedTestTest, SevenPingsListedInTheDialogBesideTheMainWindow) {
  Build();
  pinger_->RecordRequests(true);
  // Seven answers for seven pings. NoReply becomes the time-out line, and 0 ms becomes "<1 ms".
  pinger_->Script(
      kHost, {SimAnswer::Reply(23), SimAnswer::Reply(0), SimAnswer::NoReply(), SimAnswer::Reply(5),
              SimAnswer::Reply(999), SimAnswer::Reply(1), SimAnswer::Reply(2)});
  controller_.TestChosenLine();
  // The button is already disabled before any reply has been run on the main thread.
  EXPECT_FALSE(CesuEnabled());
  ASSERT_EQ(dialogView_.shownAt.size(), 1u);
  EXPECT_EQ(dialogView_.shownAt[0], (WindowPoint{420, 100}));
  EXPECT_EQ(dialog().Position(), (WindowPoint{420, 100}));

  ASSERT_TRUE(FinishSeries());
  EXPECT_EQ(Lines(),
            (Texts{"HK:  time=23 ms", "HK:  time<1 ms", "Request timed out.", "HK:  time=5 ms",
                   "HK:  time=999 ms", "HK:  time=1 ms", "HK:  time=2 ms"}));
  EXPECT_TRUE(CesuEnabled());
  std::vector<PingRequest> requests = pinger_->Requests();
  ASSERT_EQ(requests.size(), 7u);
  for (const PingRequest& r : requests) {
    EXPECT_EQ(r.host, "10.0.0.1");
    // Every request carries a 32-byte payload and a 1000 ms timeout.
    EXPECT_EQ(r.payloadBytes, 32);
    EXPECT_EQ(r.timeoutMs, 1000);
  }
}

TEST_F(SingleSpeedTestTest, TheDialogShowsTheLossOfTheSeriesAsItGoes) {
  Build(SimPinger::Timing::kInstant, kLangEnglish);
  // A reply of 1000 ms or more counts as lost, as it is listed as a time-out.
  pinger_->Script(
      kHost, {SimAnswer::Reply(23), SimAnswer::NoReply(), SimAnswer::Reply(1000),
              SimAnswer::Reply(5), SimAnswer::Reply(6), SimAnswer::Reply(7), SimAnswer::Reply(8)});
  controller_.TestChosenLine();
  // No reply has been run yet, so there is no loss to show.
  EXPECT_EQ(dialog().state().Caption(SpeedTestControl::lossLabel), "Loss: NA");
  ASSERT_TRUE(FinishSeries());
  // Two of seven were lost: the NoReply and the 1000 ms reply. That is 28.6%, shown as 29%.
  EXPECT_EQ(dialog().state().Caption(SpeedTestControl::lossLabel), "Loss: 29% (2/7)");

  // Nothing sent gives NA. The language picks the label, and 1 of 3 gives 33%.
  const std::tuple<int32_t, int32_t, int, const char*> cases[] = {
      {0, 0, kLangSimplified, "丢包率：NA"},
      {7, 0, kLangSimplified, "丢包率：0% (0/7)"},
      {7, 7, kLangEnglish, "Loss: 100% (7/7)"},
      {3, 1, kLangEnglish, "Loss: 33% (1/3)"},
  };
  for (const auto& [sent, lost, lang, text] : cases)
    EXPECT_EQ(SingleTestLossText(sent, lost, lang), text);
  // Only the label is converted for Traditional. The number part, 1 of 7 as 14%, is the same.
  EXPECT_EQ(SingleTestLossText(7, 1, kLangTraditional), ToTraditional("丢包率：") + "14% (1/7)");
}

TEST_F(SingleSpeedTestTest, DialogCaptionsFollowTheLanguageAtEveryShow) {
  const struct {
    int lang;
    std::string title, button;
  } cases[] = {
      {kLangSimplified, "速度测试", "重新测试"},
      {kLangEnglish, "Test Speed", "Retry Test"},
      {kLangTraditional, ToTraditional("速度测试"), ToTraditional("重新测试")},
  };
  for (const auto& c : cases) {
    // Build sets the session language, and the captions are taken from it each time the dialog is
    // shown.
    Build(SimPinger::Timing::kInstant, c.lang);
    // One scripted answer serves every ping, as the seven lines listed below show.
    pinger_->Script(kHost, SimAnswer::Reply(3));
    controller_.TestLineFromMenu();  // the table menu's item runs the same test
    EXPECT_EQ(dialog().state().Caption(SpeedTestControl::window), c.title);
    EXPECT_EQ(dialog().state().Caption(SpeedTestControl::retryButton), c.button);
    ASSERT_TRUE(FinishSeries());
    EXPECT_EQ(Lines().size(), 7u);
  }
}

TEST_F(SingleSpeedTestTest, MainThreadRunsBetweenPingsWithTheButtonDisabled) {
  Build(SimPinger::Timing::kVirtual);
  pinger_->Script(kHost, SimAnswer::NoReply());
  int ticks = 0;
  // Ticks every 100 ms on the main scheduler, showing that it keeps running while a ping waits.
  std::unique_ptr<Timer> probe = world_.scheduler.CreateTimer("probe", 100, [&] { ++ticks; });
  probe->Start();

  controller_.TestChosenLine();  // returns while the first ping waits for its reply
  ASSERT_TRUE(pinger_->AwaitInFlight(1, kLimit));
  // Scheduler time moves 500 ms, so the probe fires 5 times. The ping, on the pinger's separate
  // virtual clock, stays unanswered.
  world_.scheduler.Advance(500);
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(CesuEnabled());
  EXPECT_TRUE(Lines().empty());

  for (int ping = 1; ping <= SingleSpeedTest::kPingCount; ++ping) {
    // A 1000 ms round trip counts as a time-out, and each answered ping adds exactly one line.
    ReplyToPing(ping, 1000);
    EXPECT_EQ(Lines().size(), static_cast<std::size_t>(ping));
  }
  ASSERT_TRUE(FinishSeries());
  EXPECT_EQ(Lines(), Texts(7, "Request timed out."));
  EXPECT_TRUE(CesuEnabled());
}

// A placeholder, a blank and an empty entry all count as no line. Focus moves to the line list,
// the dialog stays closed and nothing is pinged.
TEST_F(SingleSpeedTestTest, NoLineSelectedOnlyMovesTheFocus) {
  Build();
  pinger_->RecordRequests(true);
  for (const char* text : {"请选择服务器", "  ", ""}) {
    controller_.state().SetItems(MainControl::lineList, {text});
    controller_.state().SetItemIndex(MainControl::lineList, 0);
    view_.focus.clear();
    controller_.TestChosenLine();
    // The only focus change is to the line list itself.
    EXPECT_EQ(view_.focus, (std::vector<int>{static_cast<int>(MainControl::lineList)})) << text;
  }
  EXPECT_TRUE(dialogView_.shownAt.empty());
  EXPECT_TRUE(CesuEnabled());
  EXPECT_TRUE(pinger_->Requests().empty());
}

// A name that is not in the catalogue: the main view shows the error in the session language, and
// the dialog opens with an empty list and no pings.
TEST_F(SingleSpeedTestTest, LineMissingFromTheCatalogueIsReportedAndNothingIsPinged) {
  const struct {
    int lang;
    const char* message;
  } cases[] = {{kLangSimplified, "发生错误，请关闭程序再重新运行"},
               {kLangEnglish, "Error occurred, please close the program to run"}};
  for (const auto& c : cases) {
    Build(SimPinger::Timing::kInstant, c.lang);
    pinger_->RecordRequests(true);
    view_.messages.clear();
    dialogView_.shownAt.clear();
    controller_.state().SetItems(MainControl::lineList, {"Gone"});
    controller_.state().SetItemIndex(MainControl::lineList, 0);
    controller_.TestChosenLine();
    EXPECT_EQ(view_.MessageTexts(), (Texts{c.message}));
    EXPECT_EQ(dialogView_.shownAt.size(), 1u);  // the dialog opens, with an empty list
    EXPECT_FALSE(single().Running());
    EXPECT_TRUE(CesuEnabled());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(pinger_->Requests().empty());
  }
}

TEST_F(SingleSpeedTestTest, NameThatDoesNotResolveEndsTheSeriesEarly) {
  Build();
  // The third ping's name does not resolve. That ends the series without a line for it and without
  // the remaining four pings.
  pinger_->Script(kHost, {SimAnswer::Reply(10), SimAnswer::Reply(12), SimAnswer::Unresolved()});
  controller_.TestChosenLine();
  ASSERT_TRUE(FinishSeries());
  EXPECT_EQ(Lines(), (Texts{"HK:  time=10 ms", "HK:  time=12 ms"}));
  // Three pings were sent even though only two lines are listed.
  EXPECT_EQ(pinger_->PingsTo(kHost), 3u);
  EXPECT_TRUE(CesuEnabled());
}

TEST_F(SingleSpeedTestTest, RetryClearsTheListAndRunsANewSeries) {
  Build(SimPinger::Timing::kVirtual);
  pinger_->Script(kHost, {SimAnswer::Reply(40), SimAnswer::Reply(60)});
  controller_.TestChosenLine();
  ReplyToPing(1, 40);
  ASSERT_EQ(Lines(), (Texts{"HK:  time=40 ms"}));

  // Retry while the second ping waits: the list is cleared, that ping's reply is not listed,
  // and the new series' pings follow it.
  dialog().Retry();
  EXPECT_TRUE(Lines().empty());
  // Retry shows the dialog a second time.
  EXPECT_EQ(dialogView_.shownAt.size(), 2u);
  // Ping 2 is the old series' waiting ping, whose reply is dropped. Pings 3 to 9 are the new
  // series, so 9 pings but 7 lines.
  for (int ping = 2; ping <= 2 + SingleSpeedTest::kPingCount; ++ping) ReplyToPing(ping, 60);
  ASSERT_TRUE(FinishSeries());
  EXPECT_EQ(Lines().size(), 7u);
  EXPECT_EQ(pinger_->PingsTo(kHost), 9u);
  EXPECT_TRUE(CesuEnabled());
}

TEST_F(SingleSpeedTestTest, LineNameEndsAtTheFirstCommaAndAnEmptyLineListIsReported) {
  Build(SimPinger::Timing::kVirtual, kLangEnglish);
  pinger_->Script(kHost, SimAnswer::Reply(7));
  ASSERT_EQ(controller_.state().Text(MainControl::lineList), "HK,Fast");
  controller_.TestChosenLine();
  ReplyToPing(1, 7);
  // The line list loses its selection while the test runs: the next reply has no name.
  controller_.state().SetItemIndex(MainControl::lineList, -1);
  ReplyToPing(2, 7);
  // The second reply is still listed, with an empty name before the colon.
  EXPECT_EQ(Lines(), (Texts{"HK:  time=7 ms", ":  time=7 ms"}));
  // The empty name also makes the dialog show one English error message.
  EXPECT_EQ(dialogView_.messages, (Texts{"The error occurred, please retry"}));
}

}  // namespace
}  // namespace tarvo
