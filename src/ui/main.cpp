// tarvo-client: the desktop client of the Tarvo game-accelerator service.
#include <QStringList>

#include "backends/demo_run.h"
#include "ui/client_app.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  tarvo::HandOverToDemoProgram(argv, tarvo::ParseClientOptions(arguments).demo);
  return tarvo::RunClient(argc, argv);
}
