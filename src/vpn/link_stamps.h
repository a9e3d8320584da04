#pragma once
// The two stamps every connect makes from the local clock: the phone-book entry's name
// (DialEntryName) and the connection identifier reported to the service (UniqueId).
#include <chrono>
#include <string>
#include <string_view>

namespace tarvo {

// A moment of the local clock, field by field.
struct LocalMoment {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The local-time fields of a wall-clock moment.
LocalMoment LocalMomentOf(std::chrono::system_clock::time_point moment);

// Month and day with two digits, then hour, minute and second without leading zeros, then the
// milliseconds with at least two digits: 5 March, 07:08:09.045 gives "030578945".
std::string DialEntryNameStamp(const LocalMoment& moment);

// The year with four digits, the entry-name stamp of the same moment, then `randomDigits`.
std::string UniqueIdStamp(const LocalMoment& moment, std::string_view randomDigits);

inline constexpr int kUniqueIdRandomDigits = 8;
// `count` decimal digits, each drawn independently.
std::string RandomDigits(int count);

}  // namespace tarvo
