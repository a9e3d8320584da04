// tarvo-helper: the privileged D-Bus system service that dials, hangs up and changes the
// machine's routes, firewall table and name servers for the unprivileged front ends. Started by
// D-Bus activation (through systemd); ends by itself after a while with nothing to hold.
//
//   tarvo-helper [--idle-exit SECONDS]
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "helper/helper_service.h"

namespace {

constexpr int kDefaultIdleExitSeconds = 60;
constexpr int kFollowLinksMs = 200;

volatile sig_atomic_t stopRequested = 0;
void RequestStop(int) {
  stopRequested = 1;
}

int Usage() {
  std::cerr << "usage: tarvo-helper [--idle-exit SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int idleExitSeconds = kDefaultIdleExitSeconds;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--idle-exit" && i + 1 < argc) {
      try {
        idleExitSeconds = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return Usage();
      }
      if (idleExitSeconds <= 0) return Usage();
    } else {
      return Usage();
    }
  }
  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    tarvo::helper::PolkitAuthority authority;
    std::unique_ptr<sdbus::IConnection> bus = sdbus::createSystemBusConnection();
    tarvo::helper::HelperService service(*bus, authority);
    // What a killed or crashed run left goes before the name is taken and calls come in.
    std::cerr << "tarvo-helper: " << service.GiveBackLeftovers() << "\n";
    bus->requestName(tarvo::helper::kBusName);

    const auto idle = std::chrono::seconds(idleExitSeconds);
    while (!stopRequested) {
      while (bus->processPendingRequest()) {
      }
      service.FollowLinks();
      if (service.IdleFor(idle)) break;
      sdbus::IConnection::PollData wait = bus->getEventLoopPollData();
      pollfd fd{wait.fd, wait.events, 0};
      poll(&fd, 1, kFollowLinksMs);
    }
    // SIGTERM (systemd stopping the unit): nothing is left behind.
    std::cerr << "tarvo-helper: at stop: " << service.HangUpAndGiveBack() << "\n";
    bus->releaseName(tarvo::helper::kBusName);
  } catch (const sdbus::Error& error) {
    std::cerr << "tarvo-helper: " << error.getName() << ": " << error.getMessage() << "\n";
    return 1;
  }
  return 0;
}
