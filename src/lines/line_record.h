#pragma once
// The line record: one row of the line table, built from one entry of the line list.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvo {

// `delay`, `pingsSent`, `pingsLost` and `measuredAt` are written by the latency test's worker
// threads while the main thread draws and sorts the table: both sides go through LineTable (its
// lock), never straight to the fields, once a record is in a table. The other fields are set when
// the record is built and never change.
struct LineRecord {
  std::string ip;          // address that is pinged and dialled
  std::string name;        // line name (the entry's key)
  std::string delay;       // "NA", decimal milliseconds, or a failure text of the batch test
  std::string lostpacket;  // unused
  int32_t pingsSent = 0;   // batch pings of this line with a verdict: a reply or none
  int32_t pingsLost = 0;   // failed batch pings of this line
  // When the latest verdict came; none before the first.
  std::optional<std::chrono::steady_clock::time_point> measuredAt;
  std::string onlineRate;      // shown as the service wrote it
  std::string modeTwoSupport;  // mode-two support, in the interface language
  std::string groupCode;       // account-group code
};

}  // namespace tarvo
