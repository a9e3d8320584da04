/*
 * Maps pppd's documented exit statuses to the failure of a dial, using one constant table.
 * DialErrorOfExitCode searches the table linearly and falls back to NoProtocols for a status it
 * lacks. Any signal maps to ProgramsUnavailable. ExitCodeTable exposes the rows with their count,
 * which is the only way the reason texts are reached.
 */
#include "platform/linux/pppd_exit_codes.h"

#include <iterator>

namespace tarvo::pppd {

namespace {

// The rows are in exit-code order; the lookup takes the first match, so a repeated code would let
// its first row win.
constexpr ExitCodeRow kRows[] = {
    {0, DialError::LinkClosed, "the peer ended the link before it was up"},
    {1, DialError::ProgramsUnavailable,
     "a fatal local error: a system call failed or memory ran out"},
    {2, DialError::ProgramsUnavailable, "pppd refused the options of the entry: a local fault"},
    {3, DialError::ProgramsUnavailable, "pppd lacks the rights to run"},
    {4, DialError::ProgramsUnavailable, "the kernel has no PPP support"},
    {5, DialError::HungUpHere, "stopped by a signal on this machine (SIGINT, SIGTERM, SIGHUP)"},
    {6, DialError::ProgramsUnavailable, "the device could not be locked: in use"},
    {7, DialError::ProgramsUnavailable, "the device could not be opened"},
    {8, DialError::ServerUnreachable, "the connect script failed: the server was not reached"},
    {9, DialError::ServerUnreachable, "the pty command (the tunnel program) could not be run"},
    {10, DialError::NoProtocols, "PPP negotiation failed: no network protocol came up"},
    {11, DialError::ServerNotAuthenticated, "the peer failed or refused to authenticate itself"},
    {12, DialError::LinkClosed, "idle time-out: the link ended"},
    {13, DialError::LinkClosed, "connect time limit reached: the link ended"},
    {14, DialError::NoProtocols, "the peer asked for a callback, which this client does not take"},
    {15, DialError::ServerUnreachable, "the peer stopped answering echo requests"},
    {16, DialError::ServerUnreachable, "the tunnel hung up before the link came up"},
    {17, DialError::LoopbackDetected, "the link is looped back"},
    {18, DialError::ProgramsUnavailable, "the init script failed: a local fault"},
    {19, DialError::AuthenticationRefused, "we failed to authenticate to the peer"},
};

}  // namespace

const ExitCodeRow* ExitCodeTable(std::size_t& rows) {
  // std::size gives the row count at compile time: 20 here.
  rows = std::size(kRows);
  return kRows;
}

// Example: 19 gives AuthenticationRefused, 5 gives HungUpHere, and 42, which has no row, gives
// NoProtocols.
DialError DialErrorOfExitCode(int exitCode) {
  for (const auto& row : kRows)
    if (row.exitCode == exitCode) return row.error;
  return DialError::NoProtocols;  // a status pppd does not document: the generic failure
}

// The signal number is not looked at: every signal gives the same failure.
DialError DialErrorOfSignal(int) {
  return DialError::ProgramsUnavailable;
}

}  // namespace tarvo::pppd
