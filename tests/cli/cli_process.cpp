/*
 * Starts the built tarvo-cli, or another program, as a child process whose settings folders lie
 * under the test's temporary folder, with standard input read from a file and both outputs written
 * to files for each run. Start forks and execs; WaitForOutput polls the output file and may reap
 * the child, keeping its status for Finish; Finish waits, kills the child at its limit and reads
 * both files. Run and RunProgram pair Start with Finish. program_ picks what Start runs and is
 * cleared after each start; RunAs takes effect from the next Start.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tarvo::testing {

namespace {

// Run and RunProgram give the child a minute before Finish kills it.
constexpr std::chrono::milliseconds kRunLimit{60000};
constexpr std::chrono::milliseconds kPoll{50};

extern "C" char** environ;

// A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
// 137.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

CliProcess::CliProcess() {
  environment_ = {
      "XDG_DATA_HOME=" + (dir_ / "data").string(),
      "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
      "TARVO_USER_CONFIG_DIR=" + (dir_ / "user").string(),
      "TARVO_MACHINE_CONFIG_DIR=" + (dir_ / "machine").string(),
      "TARVO_RUNTIME_DIR=" + (dir_ / "run").string(),
      // No secret service: a password is never remembered.
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-bus").string(),
  };
}

void CliProcess::RunAs(uid_t uid, gid_t gid) {
  namespace fs = std::filesystem;
  // rwxr-xr-x lets the other user reach the folders below the test's folder.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  for (const char* folder : {"data", "config", "user"}) {
    fs::create_directories(dir_ / folder);
    ASSERT_EQ(::chown((dir_ / folder).c_str(), uid, gid), 0) << folder;
  }
  user_ = {uid, gid};
}

void CliProcess::Start(const std::vector<std::string>& args, const std::string& input) {
  // Each run gets its own numbered files: the first uses in0, out0 and err0, the second in1, out1
  // and err1.
  const int run = runs_++;
  const std::filesystem::path inFile = dir_ / ("in" + std::to_string(run));
  outFile_ = dir_ / ("out" + std::to_string(run));
  errFile_ = dir_ / ("err" + std::to_string(run));
  WriteFile(inFile, input);

  const std::string program =
      program_.empty() ? BuildPath("src/cli/tarvo-cli").string() : program_.string();
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // An inherited entry is dropped when environment_ holds the same name, the text before the first
  // '='.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced =
        std::any_of(environment_.begin(), environment_.end(),
                    [&](const std::string& own) { return nameOf(own) == nameOf(entry); });
    if (!replaced) envText.push_back(entry);
  }
  envText.insert(envText.end(), environment_.begin(), environment_.end());

  // These pointers point into argvText and envText, which stay alive in the child until execve.
  std::vector<char*> argv, envp;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    const int in = ::open(inFile.c_str(), O_RDONLY);
    const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Groups are changed before the user ID, because once setresuid drops root they can no longer
    // be changed. Exit code 126 means the switch failed; 127 means execve failed.
    if (user_ && (::setgroups(0, nullptr) != 0 ||
                  ::setresgid(user_->second, user_->second, user_->second) != 0 ||
                  ::setresuid(user_->first, user_->first, user_->first) != 0))
      ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

bool CliProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(outFile_).find(text) != std::string::npos) return true;
    int status = 0;
    // If the child has ended, this call reaps it, so its status is kept for Finish. The output is
    // read once more because the child may have written it just before exiting.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      reapedStatus_ = status;
      return ReadFile(outFile_).find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

void CliProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

CliResult CliProcess::Finish(std::chrono::milliseconds limit) {
  CliResult result;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // A child reaped by WaitForOutput has pid_ at -1, so its exit code comes only from here.
  if (reapedStatus_) result.exitCode = ExitCodeOf(*reapedStatus_);
  reapedStatus_.reset();
  while (pid_ > 0) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      result.exitCode = ExitCodeOf(status);
      pid_ = -1;
      break;
    }
    // At the limit the child is killed and reaped, and exitCode stays -1. Finish({}) therefore
    // kills a running child at once.
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  result.out = ReadFile(outFile_);
  result.err = ReadFile(errFile_);
  return result;
}

CliResult CliProcess::Run(const std::vector<std::string>& args, const std::string& input) {
  // Clearing program_ makes Run always start tarvo-cli.
  program_.clear();
  Start(args, input);
  return Finish(kRunLimit);
}

void CliProcess::StartProgram(const std::filesystem::path& program,
                              const std::vector<std::string>& args) {
  program_ = program;
  Start(args);
  // Cleared after the start so that a later Start runs tarvo-cli again.
  program_.clear();
}

CliResult CliProcess::RunProgram(const std::filesystem::path& program,
                                 const std::vector<std::string>& args, const std::string& input) {
  program_ = program;
  Start(args, input);
  program_.clear();
  return Finish(kRunLimit);
}

}  // namespace tarvo::testing
