// Stand-in for pptp run by pppd as "pptp <server> --nolaunchpppd" on a pseudo-terminal. It
// insists on exactly that form with a dotted IPv4 address, reports its words, and holds the
// "tunnel" until its input ends or it is told to stop.
//
// TARVO_STANDIN_PPTP        "fail": the server does not answer, exit 1 at once
// TARVO_STANDIN_REPORT_DIR  where pptp.<pid>.report is written
#include <arpa/inet.h>
#include <signal.h>

#include "standin_common.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) standin::Report("pptp", "arg", argv[i]);
  in_addr address{};
  if (argc != 3 || ::inet_pton(AF_INET, argv[1], &address) != 1 ||
      std::string(argv[2]) != "--nolaunchpppd")
    return 2;
  if (standin::Env("PPTP") == "fail") return 1;
  char buffer[512];
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
