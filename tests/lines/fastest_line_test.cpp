/*
 * Checks how ChooseFastestLine picks a line from a list of measurements, given a mode-two flag and
 * the current time, and how FastestLineMessage and ConnectToFastestLineCaption word the result in
 * three languages. The helpers Answered and Silent stamp each measurement relative to the fixed
 * kNow, so every age is exact. The table test runs each case through ChooseFastestLine and
 * compares the outcome, the picked name and the candidate count. The message test builds real
 * choices first, then sets modeTwo on one of them directly, which changes only the wording.
 */
#include "lines/fastest_line.h"

#include <gtest/gtest.h>

#include "session/session.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fixed instant far enough from the clock's epoch that kNow minus any age used here (at most 120
// s) stays positive.
const Clock::time_point kNow = Clock::time_point(1000s);

// A line whose latest ping was answered in `latency` ms `age` ago, with `lost` of `sent` lost.
LineMeasurement Answered(std::string name, int32_t latency, int32_t sent = 10, int32_t lost = 0,
                         bool modeTwo = true, std::chrono::seconds age = 5s) {
  // Fields in order: name, latency, {sent, lost}, mode-two support, measured-at. The defaults of
  // 10 sent and 0 lost give 0 % loss, measured 5 s before kNow.
  return {std::move(name), latency, {sent, lost}, modeTwo, kNow - age};
}
// A line whose latest ping got no reply (or that was never pinged, with sent 0).
LineMeasurement Silent(std::string name, int32_t sent = 3) {
  // Every sent ping counts as lost, so the loss is 100 %. With sent 0 the measured-at time is left
  // empty, as for a line that was never pinged.
  return {std::move(name),
          std::nullopt,
          {sent, sent},
          true,
          sent > 0 ? std::optional(kNow - 5s) : std::nullopt};
}

TEST(FastestLineTest, PicksTheLowestLatencyAmongFreshLowLossLinesOfTheMode) {
  using O = FastestLineOutcome;
  // candidates is the number of lines that passed every filter. When the outcome is not Picked,
  // picked is "" and candidates is 0.
  struct Case {
    const char* what;
    std::vector<LineMeasurement> lines;
    bool modeTwo;
    O outcome;
    const char* picked;
    std::size_t candidates;
  };
  // Worked cases: A with 20 sent and 1 lost is exactly 5 % and is dropped, while B with 21 and 1
  // is about 4.8 % and is kept. Ages of 60 s and 61 s mark the freshness bound. AllLossy rather
  // than NoLineAnswered is expected when at least one line answered but each one that did had 5 %
  // loss or more. NoModeTwoLine is expected when the lines that answered lack mode two.
  const std::vector<Case> cases = {
      {"the lowest latency wins",
       {Answered("A", 80), Answered("B", 35), Answered("C", 120)},
       false,
       O::Picked,
       "B",
       3},
      {"a tie goes to the lower loss",
       {Answered("A", 35, 40, 1), Answered("B", 35, 40, 0)},
       false,
       O::Picked,
       "B",
       2},
      {"a tie in latency and loss goes to the line listed first",
       {Answered("A", 35), Answered("B", 35)},
       false,
       O::Picked,
       "A",
       2},
      {"a silent line is passed over, however fast it was before",
       {Silent("A"), Answered("B", 200)},
       false,
       O::Picked,
       "B",
       1},
      {"no line answered",
       {Silent("A"), Silent("B"), Silent("C", 0)},
       false,
       O::NoLineAnswered,
       "",
       0},
      {"no lines at all", {}, false, O::NoLineAnswered, "", 0},
      {"mode two: lines without it are passed over",
       {Answered("A", 10, 10, 0, false), Answered("B", 50, 10, 0, true)},
       true,
       O::Picked,
       "B",
       1},
      {"mode one: mode-two support does not matter",
       {Answered("A", 10, 10, 0, false), Answered("B", 50, 10, 0, true)},
       false,
       O::Picked,
       "A",
       2},
      {"mode two and no answering line supports it",
       {Answered("A", 10, 10, 0, false), Silent("B")},
       true,
       O::NoModeTwoLine,
       "",
       0},
      {"a result older than a minute is not used",
       {Answered("A", 10, 10, 0, true, 61s), Answered("B", 50)},
       false,
       O::Picked,
       "B",
       1},
      {"a result of exactly a minute is still used",
       {Answered("A", 10, 10, 0, true, 60s), Answered("B", 50)},
       false,
       O::Picked,
       "A",
       2},
      {"only stale results: nothing answered",
       {Answered("A", 10, 10, 0, true, 120s)},
       false,
       O::NoLineAnswered,
       "",
       0},
      {"loss of 5 % or more is passed over",
       {Answered("A", 10, 20, 1), Answered("B", 90, 21, 1)},
       false,
       O::Picked,
       "B",
       1},
      {"every line lossy",
       {Answered("A", 10, 20, 1), Answered("B", 20, 2, 1), Silent("C")},
       false,
       O::AllLossy,
       "",
       0},
  };
  for (const Case& c : cases) {
    // Tags any failure with the case's description, because one loop checks every case.
    SCOPED_TRACE(c.what);
    // The same kNow the helpers used, so each measurement's age is exactly the one its case gave.
    FastestLineChoice choice = ChooseFastestLine(c.lines, c.modeTwo, kNow);
    EXPECT_EQ(choice.outcome, c.outcome);
    EXPECT_EQ(choice.line, c.picked);
    EXPECT_EQ(choice.candidates, c.candidates);
  }
}

TEST(FastestLineTest, TheMessageNamesTheLineAndWhyInEachLanguage) {
  // 香港01 has 1 lost of 40 sent, which is 2.5 %. The message shows it as 3 %, and both lines count
  // as candidates, giving "2 lines".
  FastestLineChoice choice =
      ChooseFastestLine({Answered("香港01", 35, 40, 1), Answered("香港02", 90)}, false, kNow);
  ASSERT_EQ(choice.outcome, FastestLineOutcome::Picked);
  EXPECT_EQ(FastestLineMessage(choice, kLangEnglish),
            "Connecting to 香港01: 35 ms, loss 3%, the lowest latency of the 2 lines answering "
            "with loss under 5%.");
  const std::string chinese = FastestLineMessage(choice, kLangSimplified);
  EXPECT_EQ(chinese, "连接香港01：延时35 ms，丢包率3%，在2条丢包率低于5%的应答线路中延时最低。");
  // The Traditional text is assembled from the Simplified pieces run through ToTraditional, with
  // the line name and the numbers left as they are.
  EXPECT_EQ(FastestLineMessage(choice, kLangTraditional),
            ToTraditional("连接") + "香港01" + ToTraditional("：延时") + "35 ms" +
                ToTraditional("，丢包率") + "3%" + ToTraditional("，在") + "2" +
                ToTraditional("条丢包率低于") + "5%" + ToTraditional("的应答线路中延时最低。"));

  // Only the wording is checked here, by a substring, so the flag is set on the existing choice
  // rather than choosing again.
  choice.modeTwo = true;
  EXPECT_NE(FastestLineMessage(choice, kLangEnglish).find("that support mode two"),
            std::string::npos);

  // One silent line gives NoLineAnswered, one line at 50 % loss gives AllLossy, and a
  // mode-one-only line under mode two gives NoModeTwoLine.
  FastestLineChoice none = ChooseFastestLine({Silent("A")}, false, kNow);
  EXPECT_EQ(FastestLineMessage(none, kLangEnglish),
            "No line of this area answered the latency test: not connecting.");
  EXPECT_EQ(FastestLineMessage(none, kLangSimplified), "本地区没有线路应答测速，不连接。");
  FastestLineChoice lossy = ChooseFastestLine({Answered("A", 10, 2, 1)}, false, kNow);
  EXPECT_EQ(FastestLineMessage(lossy, kLangEnglish),
            "Every line that answered loses 5% of its pings or more: not connecting.");
  FastestLineChoice noModeTwo = ChooseFastestLine({Answered("A", 10, 10, 0, false)}, true, kNow);
  EXPECT_EQ(FastestLineMessage(noModeTwo, kLangSimplified),
            "应答测速的线路都不支持模式二，不连接。");
  EXPECT_EQ(ConnectToFastestLineCaption(kLangEnglish), "Connect to the fastest line");
  EXPECT_EQ(ConnectToFastestLineCaption(kLangSimplified), "连接最快线路");
}

}  // namespace
}  // namespace tarvo
