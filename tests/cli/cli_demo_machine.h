#pragma once
// What the command-line tests in a network namespace of their own share: the reference service
// on the namespace's loopback with a fresh demo database, a deployment file that points at it,
// and the stand-in pppd, pptp and xl2tpd (tests/standins) as the machine's dial-up programs.
#include <filesystem>
#include <memory>

#include "cli_process.h"
#include "reference_service.h"

namespace tarvo::testing {

// Starts the service into `service` and writes `deployFile` for it; names the stand-ins in the
// per-machine settings of `cli` and has them report into `reports` and accept the demo account's
// password. A failure to write the settings fails the test and leaves the rest undone.
void SetUpDemoMachine(CliProcess& cli, const std::filesystem::path& deployFile,
                      const std::filesystem::path& reports,
                      std::unique_ptr<service::ReferenceService>& service);

// With the network lock on (set through the command line), starts `connect` on the demo
// account's first Telecom line with one game's routes, and waits until the link is up and its
// counters show (the route steps follow the link's first monitor tick; the counters line comes
// after). A failure ends the command line and shows its output and the stand-ins' reports.
void ConnectWithLockAndWait(CliProcess& cli, const std::filesystem::path& deployFile,
                            const std::filesystem::path& reports);

}  // namespace tarvo::testing
