#pragma once
// How a pppd that ended before its link came up is reported: its exit status (pppd(8), EXIT
// STATUS) as the dial's failure. A pppd that ends after its link was up is a dropped link
// (LinkPhase::Ended), whatever its status.
#include <cstddef>
#include <string_view>

#include "platform/dialer.h"

namespace tarvo::pppd {

struct ExitCodeRow {
  int exitCode;
  DialError error;
  std::string_view reason;
};

// The whole table, one row per exit status pppd documents (0 to 19).
const ExitCodeRow* ExitCodeTable(std::size_t& rows);

// The failure of a dial whose pppd exited with `exitCode` before the link came up.
DialError DialErrorOfExitCode(int exitCode);
// The failure of a dial whose pppd was killed by a signal before the link came up.
DialError DialErrorOfSignal(int signal);

}  // namespace tarvo::pppd
