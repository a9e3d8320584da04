#pragma once
// How a pppd that ended before its link came up is reported: its exit status (pppd(8), EXIT
// STATUS) as the error number whose text the connection monitor shows. A pppd that ends after
// its link was up is a dropped link (kRasDisconnected), whatever its status.
#include <string_view>

namespace tarvo::pppd {

struct ExitCodeRow {
  int exitCode;
  int error;
  std::string_view reason;
};

// The whole table, one row per exit status pppd documents (0 to 19).
const ExitCodeRow* ExitCodeTable(std::size_t& rows);

// The error number of a dial whose pppd exited with `exitCode` before the link came up.
int DialErrorOfExitCode(int exitCode);
// The error number of a dial whose pppd was killed by a signal before the link came up.
int DialErrorOfSignal(int signal);

}  // namespace tarvo::pppd
