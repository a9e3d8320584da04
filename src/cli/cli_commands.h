#pragma once
// The commands of tarvo-cli, each over the client's controllers.
#include "cli/cli_client.h"

namespace tarvo {

// Runs the command of `client.options()`; returns the exit code. Raises CliExit.
int RunCliCommand(CliClient& client);

// The whole program: options, client, command. Returns the exit code.
int RunCli(int argc, const char* const* argv);

}  // namespace tarvo
