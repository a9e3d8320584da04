#include "platform/linux/xl2tpd_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <regex>
#include <string_view>

#include "platform/link_profile_checks.h"
#include "platform/linux/pppd_options.h"
#include "platform/linux/private_files.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

constexpr int kStartWaitMs = 3000;
constexpr int kReplyWaitMs = 2000;
constexpr int kStopWaitMs = 3000;

// The instance listens on a port the kernel picks, so that it never competes with a system
// L2TP service for port 1701: servers answer to the port a tunnel comes from.
// xl2tpd sends a control message again after 1, 2, 4, 8 ... seconds; with the default of five
// retries a silent server is given up after 31 s, long after the connection monitor's 17-second
// check has ended the dial with its generic message. Three retries give up after 7 s, so the
// monitor sees the tunnel's own failure and names it.
constexpr const char* kConfig =
    "; L2TP daemon of one call of the Tarvo VPN client. The call is added through the control "
    "file.\n"
    "[global]\n"
    "port = 0\n"
    "access control = no\n"
    "max retries = 3\n";

// What xl2tpd logs when a tunnel's control messages went unanswered ("Maximum retries exceeded
// for tunnel N.  Closing."), and when there was no tunnel yet ("...: maximum retries
// exceeded."): compared without regard to case.
constexpr std::string_view kRetriesExceeded = "maximum retries exceeded";

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                           [&](char a, char b) { return lower(a) == lower(b); });
  return found != text.end();
}

// Writes `data` to a FIFO in one piece, without a SIGPIPE when the reader has gone.
bool WriteToFifo(const fs::path& fifo, const std::string& data) {
  int fd = -1;
  // The daemon reopens its end after each command; give it a moment when it is not there.
  WaitUntil(
      [&] {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        return fd >= 0 || errno != ENXIO;
      },
      kReplyWaitMs, nullptr);
  if (fd < 0) return false;
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  ssize_t written = ::write(fd, data.data(), data.size());
  timespec none{0, 0};
  while (::sigtimedwait(&pipeOnly, nullptr, &none) > 0) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(fd);
  return written == static_cast<ssize_t>(data.size());
}

}  // namespace

Xl2tpdDaemon::Xl2tpdDaemon(fs::path program, fs::path runtimeDir)
    : program_(std::move(program)), dir_(std::move(runtimeDir)) {
  config_ = dir_ / "xl2tpd.conf";
  secrets_ = dir_ / "l2tp-secrets";
  pidFile_ = dir_ / "xl2tpd.pid";
  control_ = dir_ / "l2tp-control";
  log_ = dir_ / "xl2tpd.log";
  result_ = dir_ / "l2tp-reply";
}

Xl2tpdDaemon::~Xl2tpdDaemon() {
  Stop();
}

bool Xl2tpdDaemon::Installed() const {
  return pppd::IsPlainPath(program_) && ::access(program_.c_str(), X_OK) == 0;
}

std::optional<pid_t> Xl2tpdDaemon::PidFromFile() const {
  std::string text;
  if (!ReadRegularFile(pidFile_, text)) return std::nullopt;
  char* end = nullptr;
  long pid = std::strtol(text.c_str(), &end, 10);
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool Xl2tpdDaemon::PathsFit(const fs::path& pppOptionsFile) const {
  for (const fs::path* path : {&config_, &secrets_, &pidFile_, &control_, &log_, &result_})
    if (path->native().size() > kMaxPathLength) return false;
  return pppOptionsFile.native().size() <= kMaxPathLength;
}

bool Xl2tpdDaemon::Running() {
  if (process_ && process_->Running()) return PathExists(control_);
  process_.reset();
  return false;
}

bool Xl2tpdDaemon::OtherInstanceRunning() const {
  auto pid = PidFromFile();
  if (!pid) return false;
  bool ours = false;
  for (const auto& word : ProcessCommandLine(*pid)) ours = ours || word == control_.native();
  return ours;
}

bool Xl2tpdDaemon::StopOtherInstance() {
  if (!OtherInstanceRunning()) return true;
  // Found by its command line; watched through a pidfd, so a reused id is never signalled.
  auto leftover = WatchedProcess::FindByArgument(control_.native());
  if (!leftover) return true;
  leftover->Signal(SIGTERM);
  if (WaitUntil([&] { return !leftover->Running(); }, kStopWaitMs, nullptr)) return true;
  leftover->Signal(SIGKILL);
  return WaitUntil([&] { return !leftover->Running(); }, kStopWaitMs, nullptr);
}

bool Xl2tpdDaemon::WriteConfig() {
  return EnsureOwnedDir(dir_, kPrivateDirMode) &&
         WriteFileWithMode(config_, kConfig, kPrivateFileMode) &&
         WriteFileWithMode(secrets_, "", kPrivateFileMode);
}

L2tpDaemonStart Xl2tpdDaemon::EnsureRunning() {
  if (Running()) return L2tpDaemonStart::AlreadyRunning;
  if (!Installed() || !pppd::IsPlainPath(dir_) || !PathsFit({}) || !WriteConfig())
    return L2tpDaemonStart::Failed;
  RemoveFile(control_);
  int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                     kPrivateFileMode);
  if (logFd < 0) return L2tpDaemonStart::Failed;
  process_ = ChildProcess::Start(program_,
                                 {"-D", "-c", config_.native(), "-s", secrets_.native(), "-p",
                                  pidFile_.native(), "-C", control_.native()},
                                 logFd);
  ::close(logFd);
  if (!process_) return L2tpDaemonStart::Failed;
  bool up = WaitUntil([this] { return !process_->Running() || PathExists(control_); }, kStartWaitMs,
                      nullptr) &&
            process_->Running();
  if (!up) {
    process_.reset();
    return L2tpDaemonStart::Failed;
  }
  return L2tpDaemonStart::Started;
}

void Xl2tpdDaemon::Stop() {
  if (!process_) return;
  process_->Stop(kStopWaitMs, nullptr);
  process_.reset();
}

std::optional<std::string> Xl2tpdDaemon::Command(const std::string& command) {
  // The daemon writes its answer into an existing file we name, then removes it.
  RemoveFile(result_);
  int fd =
      ::open(result_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> reply;
  if (WriteToFifo(control_, "@" + result_.native() + " " + command + "\n")) {
    auto answered = [&] {
      struct stat info {};
      return ::fstat(fd, &info) == 0 && info.st_nlink == 0;
    };
    if (WaitUntil(answered, kReplyWaitMs, nullptr)) {
      std::string text;
      char buffer[512];
      ssize_t n;
      ::lseek(fd, 0, SEEK_SET);
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
      reply = text;
    }
  }
  ::close(fd);
  RemoveFile(result_);
  return reply;
}

namespace {

bool ReplyOk(const std::optional<std::string>& reply) {
  return reply && reply->compare(0, 2, "00") == 0;
}

}  // namespace

bool Xl2tpdDaemon::AddCall(const std::string& name, const std::string& serverAddress,
                           const fs::path& pppOptionsFile) {
  if (!IsProfileName(name) || !IsDottedIpv4(serverAddress) || !pppd::IsPlainPath(pppOptionsFile) ||
      !PathsFit(pppOptionsFile))
    return false;
  Command("r " + name);  // a call of that name left from before would keep its old settings
  // We authenticate ourselves (with what pppd reads from the options) and do not ask the
  // server to; the daemon must not refuse PAP or CHAP on our behalf.
  return ReplyOk(Command("a " + name + " lns=" + serverAddress +
                         ";pppoptfile=" + pppOptionsFile.native() +
                         ";autodial=no;redial=no;refuse authentication=no;"
                         "require authentication=no;refuse pap=no;refuse chap=no"));
}

bool Xl2tpdDaemon::Connect(const std::string& name) {
  return IsProfileName(name) && ReplyOk(Command("c " + name));
}

bool Xl2tpdDaemon::RemoveCall(const std::string& name) {
  return IsProfileName(name) && ReplyOk(Command("r " + name));
}

std::optional<L2tpCallEnd> Xl2tpdDaemon::CallEnd() {
  std::string log;
  if (!ReadRegularFile(log_, log)) return std::nullopt;
  static const std::regex exited(R"(pppd exited for call \d+ with code (\d+))");
  static const std::regex killed(R"(pppd terminated for call \d+ by signal (\d+))");
  std::smatch match;
  L2tpCallEnd end;
  if (std::regex_search(log, match, exited)) {
    end.exited = true;
    end.code = std::stoi(match[1]);
    return end;
  }
  if (std::regex_search(log, match, killed)) {
    end.signal = std::stoi(match[1]);
    return end;
  }
  if (ContainsIgnoringCase(log, kRetriesExceeded)) {
    end.tunnelFailed = true;
    return end;
  }
  return std::nullopt;
}

}  // namespace tarvo
