#pragma once
// Times of the service: Unix seconds, shown and entered as UTC dates.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::service {

inline constexpr int64_t kSecondsPerDay = 86400;
inline constexpr int64_t kSecondsPerHour = 3600;

// Where the service reads the time; tests replace it.
using Clock = std::function<std::chrono::system_clock::time_point()>;
int64_t UnixSeconds(std::chrono::system_clock::time_point time);

// "YYYY-MM-DD" → the first second after that day (UTC), so an account is valid through the
// whole day named. Empty for anything else.
std::optional<int64_t> ParseExpiryDate(std::string_view text);
// "YYYY-MM-DD HH:MM" (UTC).
std::string FormatTime(int64_t unixSeconds);
// Whole days left before `expiresAt`, a part of a day counting as one; 0 once it has passed.
int64_t RemainingDays(int64_t expiresAt, int64_t now);

}  // namespace tarvo::service
