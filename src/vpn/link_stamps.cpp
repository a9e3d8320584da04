/*
 * Turns a wall-clock moment into local-time fields and formats them into the phone-book entry
 * stamp and the connection-identifier stamp. The identifier stamp puts the year in front and
 * random decimal digits at the end.
 */
#include "vpn/link_stamps.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace tarvo {

LocalMoment LocalMomentOf(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Flooring rounds toward negative infinity, so the millisecond remainder stays within 0 to 999,
  // even for moments before the epoch.
  auto whole = floor<seconds>(moment);
  std::time_t seconds = system_clock::to_time_t(whole);
  std::tm fields{};
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&seconds, &fields);
  LocalMoment local;
  local.year = fields.tm_year + 1900;
  local.month = fields.tm_mon + 1;
  local.day = fields.tm_mday;
  local.hour = fields.tm_hour;
  local.minute = fields.tm_min;
  local.second = fields.tm_sec;
  local.millisecond = static_cast<int>(duration_cast<milliseconds>(moment - whole).count());
  return local;
}

std::string DialEntryNameStamp(const LocalMoment& m) {
  char text[64];
  // Hour, minute and second have no padding: 10:11:12.003 on 5 March gives "0305" "10" "11" "12"
  // "03" = "030510111203".
  std::snprintf(text, sizeof text, "%02d%02d%d%d%d%02d", m.month, m.day, m.hour, m.minute, m.second,
                m.millisecond);
  return text;
}

std::string UniqueIdStamp(const LocalMoment& m, std::string_view randomDigits) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", m.year);
  return year + DialEntryNameStamp(m) + std::string(randomDigits);
}

std::string RandomDigits(int count) {
  // One generator per thread, seeded once from random_device; each call continues that thread's
  // sequence.
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> digit(0, 9);
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + digit(generator));
  return digits;
}

}  // namespace tarvo
