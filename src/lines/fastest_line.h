#pragma once
// The choice of the fastest line of an area: among the lines whose latest ping was answered no
// longer than a minute ago, that support the chosen mode and lose less than 5 % of their pings,
// the one with the lowest latency. Ties go to the lower loss, then to the line listed first.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lines/line_loss.h"

namespace tarvo {

// Results older than this are not used: the lines are pinged again first.
inline constexpr std::chrono::seconds kFreshResultAge{60};

// What the latency tests know of one line, in the order of the line list.
struct LineMeasurement {
  std::string name;
  std::optional<int32_t> latencyMs;  // the latest verdict was a reply of this latency
  PingCounts counts;
  bool supportsModeTwo = false;
  std::optional<std::chrono::steady_clock::time_point> measuredAt;  // of the latest verdict
};

enum class FastestLineOutcome {
  Picked,
  NoLineAnswered,  // no line answered in the last minute
  NoModeTwoLine,   // mode two is chosen and no line that answered supports it
  AllLossy,        // every line left loses kLossWarningPercent or more
};

struct FastestLineChoice {
  FastestLineOutcome outcome = FastestLineOutcome::NoLineAnswered;
  std::string line;  // the line picked
  int32_t latencyMs = 0;
  PingCounts counts;
  std::size_t candidates = 0;  // lines it was picked from
  bool modeTwo = false;
};

FastestLineChoice ChooseFastestLine(const std::vector<LineMeasurement>& lines, bool modeTwo,
                                    std::chrono::steady_clock::time_point now);

// Whether a result taken at `measuredAt` can still be used at `now`.
bool FreshResult(std::optional<std::chrono::steady_clock::time_point> measuredAt,
                 std::chrono::steady_clock::time_point now);

// Caption of the menu entries: "Connect to the fastest line" / "连接最快线路".
std::string ConnectToFastestLineCaption(int langMode);
// Which line was picked and why, or why none was.
std::string FastestLineMessage(const FastestLineChoice& choice, int langMode);

}  // namespace tarvo
