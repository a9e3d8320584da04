// The program as a process: a desktop logout or `kill` ends it cleanly with exit code 0, through
// the same restore as the main window's close. Runs the demo offscreen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// The login window of the demo is up well within this on a loaded machine.
constexpr auto kStartUp = 4s;
constexpr auto kEndWithin = 20s;

pid_t StartDemo(const std::filesystem::path& home) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  std::string program = testing::BuildPath("src/ui/tarvo-client").string();
  execl(program.c_str(), program.c_str(), "--demo", static_cast<char*>(nullptr));
  _exit(127);
}

// The exit status, or -1 when the process did not end in time (it is killed then).
int WaitForEnd(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + kEndWithin;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(ClientSignalsTest, EachTerminationSignalEndsTheProgramWithExitCodeZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    testing::TempDir home;
    pid_t pid = StartDemo(home.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(kStartUp);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the demo ended by itself";
    kill(pid, signal);
    EXPECT_EQ(WaitForEnd(pid), 0);
  }
}

}  // namespace
}  // namespace tarvo
