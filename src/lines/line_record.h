#pragma once
// The line record: one row of the line table, built from one entry of the line list.
#include <cstdint>
#include <string>

namespace tarvo {

// `delay` and `losttimes` are written by the latency test's worker threads while the main thread
// draws and sorts the table: both sides go through LineTable (its lock), never straight to the
// fields, once a record is in a table. The other fields are set when the record is built and
// never change.
struct ps {
  std::string ip;          // address that is pinged and dialled
  std::string name;        // line name (the entry's key)
  std::string delay;       // "NA", decimal milliseconds, or a failure text of the batch test
  std::string lostpacket;  // unused
  std::string sendtimes;   // unused
  int32_t losttimes = 0;   // failed batch pings of this line
  std::string onlinerate;  // shown as the service wrote it
  std::string l2tpstatus;  // mode-two support, in the interface language
  std::string marknum;     // account-group code
};

}  // namespace tarvo
