#pragma once
// Packet loss of a line: how many of its batch pings got no reply, as a percentage, its colour
// in the line table and its sort key. A line that has not been pinged yet shows "NA".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

struct Rgb;

// Pings of one line that have a verdict (a reply or none), and those that got no reply.
struct PingCounts {
  int32_t sent = 0;
  int32_t lost = 0;
  bool operator==(const PingCounts&) const = default;
};

// What the loss column shows for a line not pinged yet.
inline constexpr std::string_view kNotPingedText = "NA";

// The share of lost pings from which a line is no longer yellow but red, in percent. A line
// with at least this much loss is also passed over by the fastest-line choice.
inline constexpr int32_t kLossWarningPercent = 5;

// "NA" before the first verdict, else the lost share rounded to a whole percent: "0%", "14%".
std::string LossText(PingCounts counts);
// No colour for "NA"; green with no loss, yellow up to kLossWarningPercent, red above.
std::optional<Rgb> LossBackground(PingCounts counts);
// Sort key: the lost share in hundredths of a percent; "NA" after every measured line.
int32_t LossSortKey(PingCounts counts);
// Whether the lost share is below `percent` (false for a line not pinged yet).
bool LossBelow(PingCounts counts, int32_t percent);

}  // namespace tarvo
