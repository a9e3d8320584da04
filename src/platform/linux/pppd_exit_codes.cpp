#include "platform/linux/pppd_exit_codes.h"

#include <iterator>

#include "platform/dialer.h"

namespace tarvo::pppd {

namespace {

constexpr ExitCodeRow kRows[] = {
    {0, kErrorPortDisconnected, "the peer ended the link before it was up"},
    {1, kErrorPortNotAvailable, "a fatal local error: a system call failed or memory ran out"},
    {2, kErrorPortNotAvailable, "pppd refused the options of the entry: a local fault"},
    {3, kErrorPortNotAvailable, "pppd lacks the rights to run"},
    {4, kErrorPortNotAvailable, "the kernel has no PPP support"},
    {5, kErrorUserDisconnection, "stopped by a signal on this machine (SIGINT, SIGTERM, SIGHUP)"},
    {6, kErrorPortNotAvailable, "the device could not be locked: in use"},
    {7, kErrorPortNotAvailable, "the device could not be opened"},
    {8, kErrorVpnServerUnreachable, "the connect script failed: the server was not reached"},
    {9, kErrorVpnServerUnreachable, "the pty command (the tunnel program) could not be run"},
    {10, kErrorNoProtocols, "PPP negotiation failed: no network protocol came up"},
    {11, kErrorServerNotAuthenticated, "the peer failed or refused to authenticate itself"},
    {12, kErrorPortDisconnected, "idle time-out: the link ended"},
    {13, kErrorPortDisconnected, "connect time limit reached: the link ended"},
    {14, kErrorNoProtocols, "the peer asked for a callback, which this client does not take"},
    {15, kErrorVpnServerUnreachable, "the peer stopped answering echo requests"},
    {16, kErrorVpnServerUnreachable, "the tunnel hung up before the link came up"},
    {17, kErrorLoopbackDetected, "the link is looped back"},
    {18, kErrorPortNotAvailable, "the init script failed: a local fault"},
    {19, kErrorAuthenticationFailure, "we failed to authenticate to the peer"},
};

}  // namespace

const ExitCodeRow* ExitCodeTable(std::size_t& rows) {
  rows = std::size(kRows);
  return kRows;
}

int DialErrorOfExitCode(int exitCode) {
  for (const auto& row : kRows)
    if (row.exitCode == exitCode) return row.error;
  return kErrorNoProtocols;  // a status pppd does not document: the generic failure
}

int DialErrorOfSignal(int) {
  return kErrorPortNotAvailable;
}

}  // namespace tarvo::pppd
