#pragma once
// The command line of tarvo-service: serve, create and seed a database, and change accounts,
// cards, areas, lines, route sets and settings.
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tarvo::service {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command could not be carried out
inline constexpr int kExitUsage = 2;   // the command line is wrong

struct AdminIo {
  std::istream& in;  // passwords are read from here, one line each
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // `in` is a terminal: prompt, and do not echo passwords
  // serve: returns when the service should stop (a signal in the program).
  std::function<void()> waitForShutdown;
};

// `args` without the program name. Returns the exit code.
int RunAdminCommand(const std::vector<std::string>& args, AdminIo& io);

}  // namespace tarvo::service
