/*
 * Lets a test touch real kernel networking only inside a throwaway network namespace. A forked
 * child unshares CLONE_NEWNET, brings loopback up and runs the test body, and the parent learns
 * the outcome only from the child's exit status. The shell helpers run commands and capture their
 * output, and RoutingTables turns both families' routes into sorted text so a test can compare it
 * before and after.
 */
#include "support/netns.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tarvo::testing {

bool CanMakeNetns() {
  if (::geteuid() != 0) return false;
  pid_t child = ::fork();
  // The probe unshares in a throwaway child so the calling process stays in its own namespace;
  // exit 0 means the kernel allowed it.
  if (child == 0) ::_exit(::unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunInNewNetns(const std::function<void()>& body) {
  // Flushed before fork so buffered output is not written twice, once by each process.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(2);
    if (std::system("ip link set lo up") != 0) ::_exit(3);
    body();
    // _exit skips stdio flushing, so stdout is flushed by hand. Failures gtest records in the
    // child reach the parent only as exit 1, while 2 and 3 mark a failed namespace setup.
    std::fflush(stdout);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int ShStatus(const std::string& command) {
  int status = std::system(command.c_str());
  // -1 when the shell was ended by a signal rather than exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Sh(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return out;
  }
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "failed (" << status << "): " << command;
  return out;
}

std::string RoutingTables() {
  std::string text;
  for (const char* family : {"-4", "-6"}) {
    std::istringstream in(Sh(std::string("ip ") + family + " route show table all"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    // Sorting makes the text independent of the order in which the kernel lists routes.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) text += line + "\n";
  }
  return text;
}

}  // namespace tarvo::testing
