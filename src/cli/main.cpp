#include "backends/demo_run.h"
#include "cli/cli_commands.h"

int main(int argc, char** argv) {
  tarvo::HandOverToDemoProgram(argc, argv);
  return tarvo::RunCli(argc, argv);
}
