/*
 * Picks the fastest line from latency measurements by narrowing them in three stages: fresh
 * replies, support for mode two when asked, and loss below the warning limit. The outcome names
 * the stage that left nothing. FastestLineMessage turns the choice into a sentence. The caller
 * passes the clock reading in, so the same inputs always give the same choice.
 */
#include "lines/fastest_line.h"

#include "protocol/texts.h"
#include "session/session.h"

namespace tarvo {

bool FreshResult(std::optional<std::chrono::steady_clock::time_point> measuredAt,
                 std::chrono::steady_clock::time_point now) {
  // A result exactly kFreshResultAge old still counts: at 60 s it passes, at 60.001 s it does not.
  return measuredAt && now - *measuredAt <= kFreshResultAge;
}

FastestLineChoice ChooseFastestLine(const std::vector<LineMeasurement>& lines, bool modeTwo,
                                    std::chrono::steady_clock::time_point now) {
  FastestLineChoice choice;
  choice.modeTwo = modeTwo;
  std::vector<const LineMeasurement*> answered;
  for (const LineMeasurement& line : lines)
    if (line.latencyMs && FreshResult(line.measuredAt, now)) answered.push_back(&line);
  // Nothing fresh answered: the default outcome NoLineAnswered is returned.
  if (answered.empty()) return choice;

  std::vector<const LineMeasurement*> usable;
  for (const LineMeasurement* line : answered)
    if (!modeTwo || line->supportsModeTwo) usable.push_back(line);
  if (usable.empty()) {
    choice.outcome = FastestLineOutcome::NoModeTwoLine;
    return choice;
  }

  const LineMeasurement* best = nullptr;
  for (const LineMeasurement* line : usable) {
    // Only lines for which LossBelow holds are counted in candidates and can win.
    if (!LossBelow(line->counts, kLossWarningPercent)) continue;
    ++choice.candidates;
    // The comparisons are strict, so on a full tie the earlier line stays best: two lines at 30 ms
    // with equal LossSortKey leave the one listed first.
    if (!best || *line->latencyMs < *best->latencyMs ||
        (*line->latencyMs == *best->latencyMs &&
         LossSortKey(line->counts) < LossSortKey(best->counts)))
      best = line;
  }
  if (!best) {
    choice.outcome = FastestLineOutcome::AllLossy;
    return choice;
  }
  choice.outcome = FastestLineOutcome::Picked;
  choice.line = best->name;
  choice.latencyMs = *best->latencyMs;
  choice.counts = best->counts;
  return choice;
}

std::string ConnectToFastestLineCaption(int langMode) {
  return PickText(langMode, "Connect to the fastest line", "连接最快线路");
}

std::string FastestLineMessage(const FastestLineChoice& choice, int langMode) {
  const std::string limit = std::to_string(kLossWarningPercent) + "%";
  switch (choice.outcome) {
    case FastestLineOutcome::Picked: {
      const std::string count = std::to_string(choice.candidates);
      const std::string latency = std::to_string(choice.latencyMs);
      const std::string loss = LossText(choice.counts);
      // Only English has its own wording; every other langMode builds the sentence from
      // ChineseText pieces.
      if (langMode == kLangEnglish)
        return "Connecting to " + choice.line + ": " + latency + " ms, loss " + loss +
               ", the lowest latency of the " + count + " lines answering with loss under " +
               limit + (choice.modeTwo ? " that support mode two." : ".");
      return ChineseText(langMode, "连接") + choice.line + ChineseText(langMode, "：延时") +
             latency + " ms" + ChineseText(langMode, "，丢包率") + loss +
             ChineseText(langMode, "，在") + count +
             ChineseText(langMode, choice.modeTwo ? "条支持模式二、丢包率低于" : "条丢包率低于") +
             limit + ChineseText(langMode, "的应答线路中延时最低。");
    }
    case FastestLineOutcome::NoLineAnswered:
      return PickText(langMode, "No line of this area answered the latency test: not connecting.",
                      "本地区没有线路应答测速，不连接。");
    case FastestLineOutcome::NoModeTwoLine:
      return PickText(langMode, "No line that answered supports mode two: not connecting.",
                      "应答测速的线路都不支持模式二，不连接。");
    case FastestLineOutcome::AllLossy:
      return PickText(
          langMode,
          "Every line that answered loses " + limit + " of its pings or more: not connecting.",
          "应答测速的线路丢包率都不低于" + limit + "，不连接。");
  }
  // Reached only for an outcome value outside the listed ones.
  return {};
}

}  // namespace tarvo
