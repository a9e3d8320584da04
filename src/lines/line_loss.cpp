#include "lines/line_loss.h"

#include "lines/line_table.h"

namespace tarvo {

namespace {

constexpr int64_t kPercent = 100;
constexpr int64_t kKeyScale = 10000;  // hundredths of a percent

}  // namespace

std::string LossText(PingCounts counts) {
  if (counts.sent <= 0) return std::string(kNotPingedText);
  // Rounded half up, in integers: 1 of 3 is 33 %, 1 of 8 is 13 %.
  const int64_t percent = (int64_t{counts.lost} * kPercent * 2 + counts.sent) / (2 * counts.sent);
  return std::to_string(percent) + "%";
}

std::optional<Rgb> LossBackground(PingCounts counts) {
  if (counts.sent <= 0) return std::nullopt;
  if (counts.lost <= 0) return kNoLossColor;
  // Compared exactly, not after rounding: 1 lost of 20 is yellow, 1 of 19 is red.
  if (int64_t{counts.lost} * kPercent <= int64_t{kLossWarningPercent} * counts.sent)
    return kSomeLossColor;
  return kHighLossColor;
}

int32_t LossSortKey(PingCounts counts) {
  if (counts.sent <= 0) return kUnmeasuredDelayKey;
  return static_cast<int32_t>(int64_t{counts.lost} * kKeyScale / counts.sent);
}

bool LossBelow(PingCounts counts, int32_t percent) {
  return counts.sent > 0 && int64_t{counts.lost} * kPercent < int64_t{percent} * counts.sent;
}

}  // namespace tarvo
