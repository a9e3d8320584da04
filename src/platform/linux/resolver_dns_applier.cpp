#include "platform/linux/resolver_dns_applier.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tarvo {

namespace {

constexpr const char* kSystemFolders[] = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kGraceAfterTerm = std::chrono::seconds(2);

bool IsExecutable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

std::string FindTool(const std::string& configured, const char* name) {
  if (!configured.empty()) return IsExecutable(configured) ? configured : std::string();
  for (const char* folder : kSystemFolders) {
    std::string path = std::string(folder) + "/" + name;
    if (IsExecutable(path)) return path;
  }
  return {};
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Waits for `child` until `deadline`; then SIGTERM, and SIGKILL after a grace period. True when
// it exited with status 0.
bool WaitSupervised(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  bool terminated = false;
  while (true) {
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return !terminated && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (!terminated) {
        ::kill(child, SIGTERM);
        terminated = true;
        deadline = now + kGraceAfterTerm;
      } else {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Runs `argv` (no shell) with `input` on its standard input and its output discarded.
bool RunTool(const std::vector<std::string>& argv, const std::string& input,
             std::chrono::milliseconds limit) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    return false;
  }
  // The input is a few short lines: far below the pipe's capacity, so writing never blocks.
  const char* at = input.data();
  std::size_t left = input.size();
  while (left > 0) {
    ssize_t written = ::write(pipe_fds[1], at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  ::close(pipe_fds[1]);
  return WaitSupervised(child, std::chrono::steady_clock::now() + limit);
}

}  // namespace

ResolverDnsApplier::ResolverDnsApplier(ResolverTools tools) : tools_(std::move(tools)) {}

DnsApplyResult ResolverDnsApplier::Apply(const std::string& interface_name,
                                         const std::vector<std::string>& servers) {
  if (!IsSafeInterfaceName(interface_name)) return DnsApplyResult::Refused;
  for (const std::string& server : servers)
    if (!IsDottedIpv4(server)) return DnsApplyResult::Refused;

  std::string resolvectl = FindTool(tools_.resolvectl, "resolvectl");
  if (!resolvectl.empty() && IsDirectory(tools_.resolved_runtime_dir)) {
    std::vector<std::string> argv = {resolvectl};
    if (servers.empty()) {
      argv.insert(argv.end(), {"revert", interface_name});
    } else {
      argv.insert(argv.end(), {"dns", interface_name});
      argv.insert(argv.end(), servers.begin(), servers.end());
    }
    return RunTool(argv, {}, tools_.time_limit) ? DnsApplyResult::Applied : DnsApplyResult::Failed;
  }

  std::string resolvconf = FindTool(tools_.resolvconf, "resolvconf");
  if (!resolvconf.empty()) {
    std::string record = interface_name + kResolvconfRecordSuffix;
    std::string input;
    for (const std::string& server : servers) input += "nameserver " + server + "\n";
    std::vector<std::string> argv = {resolvconf, servers.empty() ? "-d" : "-a", record};
    return RunTool(argv, input, tools_.time_limit) ? DnsApplyResult::Applied
                                                   : DnsApplyResult::Failed;
  }
  return DnsApplyResult::NoResolverManager;
}

}  // namespace tarvo
