/*
 * Converts between clock readings, Unix seconds and UTC text: expiry dates become the first second
 * after the named day, times print to the minute, and time left rounds up to whole days.
 */
#include "service_time.h"

#include <ctime>
#include <regex>

namespace tarvo::service {

int64_t UnixSeconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::optional<int64_t> ParseExpiryDate(std::string_view text) {
  static const std::regex kDate("([0-9]{4})-([0-9]{2})-([0-9]{2})");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(text.begin(), text.end(), match, kDate)) return std::nullopt;
  std::tm day{};
  day.tm_year = std::stoi(match[1].str()) - 1900;
  day.tm_mon = std::stoi(match[2].str()) - 1;
  day.tm_mday = std::stoi(match[3].str());
  std::tm normalized = day;
  // The call works on a copy so that `day` still holds the fields as parsed for the check below; a
  // year before 1970 is refused.
  time_t start = timegm(&normalized);
  // timegm rolls "02-30" into March: a date that does not exist comes back changed.
  if (normalized.tm_mday != day.tm_mday || normalized.tm_mon != day.tm_mon ||
      normalized.tm_year < 70)
    return std::nullopt;
  return static_cast<int64_t>(start) + kSecondsPerDay;
}

std::string FormatTime(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

int64_t RemainingDays(int64_t expiresAt, int64_t now) {
  if (expiresAt <= now) return 0;
  // Ceiling division: 90000 seconds left gives (90000 + 86399) / 86400 = 2 days, exactly 86400
  // gives 1.
  return (expiresAt - now + kSecondsPerDay - 1) / kSecondsPerDay;
}

}  // namespace tarvo::service
