/*
 * Starts helper programs with posix_spawn and follows them until they are reaped, and finds and
 * watches processes started elsewhere. ChildProcess owns a pid it spawned: Running polls waitpid
 * without blocking and keeps the wait status once the child is reaped, Stop escalates through
 * Signal, and the destructor kills and reaps whatever still runs. WatchedProcess holds a pidfd
 * opened on a process found by scanning /proc, so its checks and signals reach that process only.
 * WaitUntil is the polling loop Stop uses, and it can pump a Scheduler between checks.
 */
#include "platform/linux/child_process.h"

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/linux/private_files.h"
#include "platform/scheduler.h"

// The spawned program inherits this process's environment.
extern char** environ;

namespace tarvo {

namespace {

constexpr int kPollStepMs = 50;
constexpr int kReapAfterKillMs = 2000;

// Returns -1 on failure, for example when the process has already ended.
int OpenPidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_) {
  // A moved-from object owns no pid, so its destructor neither kills nor waits.
  other.pid_ = 0;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The destructor runs on this object first, so a child it still owned is killed and reaped
    // before the other object's pid is taken over.
    this->~ChildProcess();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = 0;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  // Running reaps a child that has finished and sets status_, so the blocking waitpid below only
  // happens for a child that is still alive.
  if (pid_ > 0 && Running()) {
    // The whole group is killed: Start made the child a group leader, so any helpers it forked are
    // killed too.
    Signal(SIGKILL, true);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_ = 0;
}

std::optional<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                int outputFd) {
  // argv[0] is the program path. words must outlive argv, because argv's pointers point into those
  // strings.
  std::vector<std::string> words;
  words.push_back(program.native());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error duplicates the standard output just opened on /dev/null.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // File actions run in order, so outputFd is already on descriptors 1 and 2 before every
  // descriptor from 3 up is closed in the child. None of this process's other descriptors reach
  // the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // In the child these signals get their default handling and no signal is blocked, whatever this
  // process ignores or blocks.
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group id 0 makes the child lead a new group whose id is its own pid; Signal's kill(-pid)
  // relies on this.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Both handles are destroyed on every path, and a failed spawn leaves no child behind.
  if (error != 0) return std::nullopt;
  return ChildProcess(pid);
}

bool ChildProcess::Running() {
  // Once status_ is set, the pid may already belong to another process, so the pid is never waited
  // on or signalled again.
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  pid_t result = ::waitpid(pid_, &status, WNOHANG);
  // ECHILD means the child is no longer waitable by this process. Its status is then recorded as
  // 0.
  if (result == pid_ || (result < 0 && errno == ECHILD)) {
    status_ = result == pid_ ? status : 0;
    return false;
  }
  return true;
}

void ChildProcess::Signal(int signal, bool wholeGroup) {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, signal);
  // A negative pid addresses the process group whose id is that pid.
  if (wholeGroup) ::kill(-pid_, signal);
}

bool ChildProcess::Stop(int waitMs, Scheduler* pump) {
  if (!Running()) return true;
  Signal(SIGTERM);
  // SIGTERM goes to the child only; the rest of its group gets no signal unless the time-out
  // passes.
  if (WaitUntil([this] { return !Running(); }, waitMs, pump)) return true;
  Signal(SIGKILL, true);
  // After SIGKILL no pump runs: the loop only checks, for at most 2000 ms.
  return WaitUntil([this] { return !Running(); }, kReapAfterKillMs, nullptr);
}

WatchedProcess::WatchedProcess(WatchedProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_) {
  other.pid_ = 0;
  other.pidfd_ = -1;
}

WatchedProcess& WatchedProcess::operator=(WatchedProcess&& other) noexcept {
  if (this != &other) {
    this->~WatchedProcess();
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    other.pid_ = 0;
    other.pidfd_ = -1;
  }
  return *this;
}

WatchedProcess::~WatchedProcess() {
  // Only the pidfd is owned; the process itself is never waited on or killed here.
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
}

namespace {

// The network namespace a process lives in, as the inode of its namespace file; 0 when unknown.
ino_t NetworkNamespaceOf(const std::string& process) {
  struct stat info {};
  // For example /proc/self/ns/net. Two processes share a network namespace when these inodes
  // match.
  return ::stat(("/proc/" + process + "/ns/net").c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

std::optional<WatchedProcess> WatchedProcess::FindByArgument(const std::string& argument) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  // Programs we start share our network namespace; a process elsewhere is never ours, however
  // alike its command line.
  const ino_t ownNamespace = NetworkNamespaceOf("self");
  std::optional<WatchedProcess> found;
  while (dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(item->d_name, &end, 10);
    // Skips entries that are not wholly digits (such as "self"), as well as this process itself.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    if (NetworkNamespaceOf(item->d_name) != ownNamespace) continue;
    auto words = ProcessCommandLine(static_cast<pid_t>(pid));
    bool matches = false;
    // Index 0 is the program, so only the arguments are compared.
    for (std::size_t i = 1; i < words.size(); ++i) matches = matches || words[i] == argument;
    if (!matches) continue;
    int pidfd = OpenPidfd(static_cast<pid_t>(pid));
    // A process that ended after the scan, or that cannot be opened, is skipped.
    if (pidfd < 0) continue;
    // Read again through the open pidfd's process: the id cannot have been reused since.
    auto again = ProcessCommandLine(static_cast<pid_t>(pid));
    if (again != words) {
      ::close(pidfd);
      continue;
    }
    found.emplace();
    found->pid_ = static_cast<pid_t>(pid);
    found->pidfd_ = pidfd;
    // The first match in /proc's listing order wins.
    break;
  }
  ::closedir(proc);
  return found;
}

bool WatchedProcess::Running() const {
  if (pidfd_ < 0) return false;
  pollfd entry{pidfd_, POLLIN, 0};
  // A pidfd becomes readable when its process ends, so a zero-time poll that reports nothing means
  // the process still runs.
  return ::poll(&entry, 1, 0) == 0;
}

void WatchedProcess::Signal(int signal) const {
  // The signal goes through the pidfd, never through the pid number.
  if (pidfd_ >= 0) ::syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0);
}

std::vector<std::string> ProcessCommandLine(pid_t pid) {
  std::string data;
  std::vector<std::string> words;
  if (!ReadRegularFile("/proc/" + std::to_string(pid) + "/cmdline", data)) return words;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\0', start);
    // The last word may have no terminating NUL.
    if (end == std::string::npos) end = data.size();
    words.push_back(data.substr(start, end - start));
    // For example, "a\0\0b\0" gives the words "a", "" and "b"; an empty word between two NULs is
    // kept.
    start = end + 1;
  }
  return words;
}

bool WaitUntil(const std::function<bool()>& done, int waitMs, Scheduler* pump) {
  using Clock = std::chrono::steady_clock;
  // A negative wait counts as zero, so done is still checked once.
  auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    if (done()) return true;
    auto now = Clock::now();
    if (now >= deadline) return false;
    // Each step lasts at most 50 ms and never runs past the deadline.
    auto step = std::min<Clock::duration>(std::chrono::milliseconds(kPollStepMs), deadline - now);
    auto stepEnd = now + step;
    if (pump)
      pump->WaitPumping(
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(step).count()));
    // Sleeps whatever the step has left. If the pump returns after 20 ms, the loop sleeps 30 ms
    // more, so each check comes about 50 ms after the last with or without a pump.
    auto left = stepEnd - Clock::now();
    if (left > Clock::duration::zero()) std::this_thread::sleep_for(left);
  }
}

}  // namespace tarvo
