/*
 * Lets the demo seam see whether --demo was asked before the command line runs.
 */
#include "backends/demo_run.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"

int main(int argc, char** argv) {
  tarvo::HandOverToDemoProgram(argv, tarvo::CliAsksForDemo(argc, argv));
  return tarvo::RunCli(argc, argv);
}
