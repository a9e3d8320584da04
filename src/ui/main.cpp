// tarvo-client: the desktop client of the Tarvo game-accelerator service.
#include "backends/demo_run.h"
#include "ui/client_app.h"

int main(int argc, char** argv) {
  tarvo::HandOverToDemoProgram(argc, argv);
  return tarvo::RunClient(argc, argv);
}
