#pragma once
// Runs the built tarvo-cli as a process with its own settings folders, standard input and
// captured output.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace tarvo::testing {

struct CliResult {
  int exitCode = -1;  // -1 when it did not exit by itself in time
  std::string out;
  std::string err;
};

class CliProcess {
 public:
  // Settings (per user, per machine and the demo's) under a fresh folder of the test.
  CliProcess();

  // Runs `tarvo-cli args...` with `input` on its standard input, until it exits.
  CliResult Run(const std::vector<std::string>& args, const std::string& input = "");
  // Runs another program the same way (a script of the tree).
  CliResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::string& input = "");

  // Starts it in the background; Wait... and Signal act on it.
  void Start(const std::vector<std::string>& args, const std::string& input = "");
  // Starts another program (a front end of the build) the same way.
  void StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args);
  // The process started last, while it runs; -1 when none.
  pid_t Pid() const { return pid_; }
  // Waits until its standard output holds `text`; false when it did not in time or it ended.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
  void Signal(int signal);
  // Waits for the started process to end (killing it after `limit`).
  CliResult Finish(std::chrono::milliseconds limit);

  // The runs from here on are made by this user (not root): the test's folder becomes
  // traversable, and the per-user folders the user's own.
  void RunAs(uid_t uid, gid_t gid);

  // Extra environment of the runs, "NAME=value"; it replaces the inherited value of NAME.
  std::vector<std::string>& environment() { return environment_; }
  const std::filesystem::path& folder() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  std::optional<int> reapedStatus_;  // of a process that ended while its output was awaited
  int runs_ = 0;
  std::filesystem::path outFile_, errFile_;
  std::filesystem::path program_;                // empty: tarvo-cli
  std::optional<std::pair<uid_t, gid_t>> user_;  // empty: the test's own (root)
};

}  // namespace tarvo::testing
