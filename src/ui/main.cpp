// tarvo-client: the desktop client of the Tarvo game-accelerator service.
#include "ui/client_app.h"

int main(int argc, char** argv) {
  return tarvo::RunClient(argc, argv);
}
