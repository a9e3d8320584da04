/*
 * Sets and restores a link's name servers through one of three mechanisms: systemd-resolved over
 * D-Bus, the resolvconf tool, or writing the resolv.conf file directly. Mechanism picks the first
 * one available. Capture runs before Apply with the same mechanism and records what Undo needs to
 * put back; Undo later takes that record. Tools run without a shell under a deadline, and file
 * replacement goes through a temporary sibling renamed over the target. Each D-Bus step opens its
 * own ResolvedBus connection.
 */
#include "platform/linux/resolver_dns_applier.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <net/if.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/resolved_bus.h"

// The spawned tool inherits this process's environment through this variable.
extern char** environ;

namespace tarvo {

namespace {

// Searched in this order when no path is configured.
constexpr const char* kSystemFolders[] = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kGraceAfterTerm = std::chrono::seconds(2);

bool IsExecutable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// A configured path is used only when it is executable; there is never a fallback to the folder
// search.
std::string FindTool(const std::string& configured, const char* name) {
  if (!configured.empty()) return IsExecutable(configured) ? configured : std::string();
  for (const char* folder : kSystemFolders) {
    std::string path = std::string(folder) + "/" + name;
    if (IsExecutable(path)) return path;
  }
  return {};
}

// Waits for `child` until `deadline`; then SIGTERM, and SIGKILL after a grace period. True when
// it exited with status 0.
bool WaitSupervised(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  // Set once SIGTERM has been sent, so a child that exits after it, even with status 0, counts as
  // a failure.
  bool terminated = false;
  while (true) {
    // A result of 0 means the child still runs; the loop polls every 10 ms.
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return !terminated && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (!terminated) {
        ::kill(child, SIGTERM);
        terminated = true;
        // After SIGTERM the deadline moves on by the grace period: a deadline reached at t gives
        // the child until t + 2 s before SIGKILL.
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
  // Both ends are close-on-exec, so the child keeps only the read end, duplicated onto its
  // standard input (dup2 clears the flag on the copy).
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
  // posix_spawn does no PATH search, so argv[0] must be the tool's path, as FindTool returns it.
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
    // A failed write stops feeding input; the result then rests on the tool's exit status alone.
    if (written <= 0) break;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  ::close(pipe_fds[1]);
  return WaitSupervised(child, std::chrono::steady_clock::now() + limit);
}

constexpr char kFileHeader[] =
    "# Name servers set by the Tarvo VPN client. The earlier file comes back when the client\n"
    "# ends, or with `tarvo-cli restore`.\n";

bool SyncFolderOf(const std::filesystem::path& path) {
  // Syncing the folder makes the rename just done durable across a crash.
  int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool ok = ::fsync(folder) == 0;
  ::close(folder);
  return ok;
}

bool WriteAll(int fd, const std::string& text) {
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

// Rewrites `path` in place: for a file that cannot be replaced (a bind mount, as in containers).
bool RewriteInPlace(const std::filesystem::path& path, const std::string& text) {
  // Without O_CREAT a missing file fails; O_TRUNC drops the old text before the new text is
  // written.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Puts a new file (`text`) or symbolic link (`link_target` set) at `path` in one step: made
// beside it, then renamed over it. Where `path` cannot be replaced (EBUSY: a mount point), its
// text is rewritten in place instead.
bool ReplaceFile(const std::filesystem::path& path, const std::string& text,
                 const std::string& link_target = {}) {
  // The temporary sits hidden in the same folder, so the rename stays on one file system:
  // /etc/resolv.conf gives /etc/.resolv.conf.tarvoXXXXXX, with the X's filled in by mkstemp.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".tarvoXXXXXX"));
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  if (link_target.empty()) {
    // mkstemp creates the file as 0600; fchmod makes it 0644 so that all can read it.
    ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
  } else {
    ::close(fd);
    // For a link, the name that mkstemp reserved is freed and a symbolic link is made in its
    // place.
    ok = ::unlink(temp.c_str()) == 0 && ::symlink(link_target.c_str(), temp.c_str()) == 0;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return SyncFolderOf(path);
  // errno is read before unlink can change it; it only matters when the rename was reached and
  // failed.
  const bool busy = errno == EBUSY;
  ::unlink(temp.c_str());
  return ok && busy && RewriteInPlace(path, text);
}

std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Text above kMaxResolvConfText is refused, so a capture never holds a larger file.
  if (text.str().size() > kMaxResolvConfText) return std::nullopt;
  return text.str();
}

bool ServersAreSafe(const std::vector<std::string>& servers) {
  // An empty list is refused, and only dotted IPv4 addresses pass, so Apply never hands IPv6
  // servers to any mechanism.
  if (servers.empty()) return false;
  for (const std::string& server : servers)
    if (!IsDottedIpv4(server)) return false;
  return true;
}

}  // namespace

ResolverDnsApplier::ResolverDnsApplier(ResolverTools tools) : tools_(std::move(tools)) {}

DnsMechanism ResolverDnsApplier::Mechanism() {
  // Order of preference: a running resolved, then a resolvconf tool, then a writable folder
  // holding resolv.conf; the folder is tested because ReplaceFile creates its temporary there.
  if (ResolvedBus(tools_.bus_address, tools_.time_limit).Running()) return DnsMechanism::Resolved;
  if (!FindTool(tools_.resolvconf, "resolvconf").empty()) return DnsMechanism::Resolvconf;
  if (::access(tools_.resolv_conf.parent_path().c_str(), W_OK) == 0)
    return DnsMechanism::ResolvConfFile;
  return DnsMechanism::None;
}

std::optional<DnsUndo> ResolverDnsApplier::Capture(DnsMechanism mechanism,
                                                   const std::string& interface_name) {
  DnsUndo undo;
  undo.mechanism = mechanism;
  switch (mechanism) {
    case DnsMechanism::Resolved: {
      if (!IsSafeInterfaceName(interface_name)) return std::nullopt;
      const int index = static_cast<int>(::if_nametoindex(interface_name.c_str()));
      if (index == 0) return std::nullopt;
      // The link's current servers are what Undo sets back; an empty list makes Undo revert the
      // link instead.
      auto servers = ResolvedBus(tools_.bus_address, tools_.time_limit).LinkServers(index);
      if (!servers) return std::nullopt;
      undo.interface_name = interface_name;
      undo.servers = *servers;
      return undo;
    }
    // resolvconf keeps its records by name, so the interface name is all Undo needs to delete the
    // record that Apply adds.
    case DnsMechanism::Resolvconf:
      if (!IsSafeInterfaceName(interface_name)) return std::nullopt;
      undo.interface_name = interface_name;
      return undo;
    case DnsMechanism::ResolvConfFile: {
      std::error_code error;
      // read_symlink keeps the link's target as written, relative or absolute, so Undo can
      // recreate the same link.
      if (std::filesystem::is_symlink(tools_.resolv_conf, error)) {
        undo.link_target = std::filesystem::read_symlink(tools_.resolv_conf, error).string();
        if (error) return std::nullopt;
      }
      // A link that leads nowhere has no text; a file is read whole.
      if (std::filesystem::exists(tools_.resolv_conf, error)) {
        std::optional<std::string> text = ReadText(tools_.resolv_conf);
        if (!text) return std::nullopt;
        undo.file_text = *text;
      }
      // A record that Undo would refuse is never handed out, so the capture fails now rather than
      // the restore later.
      if (!RefusedDnsUndo(undo).empty()) return std::nullopt;
      return undo;
    }
    case DnsMechanism::AdapterNameServer:  // Windows' only
    case DnsMechanism::None:
      break;
  }
  // Windows-only and None mechanisms yield no record.
  return std::nullopt;
}

DnsApplyResult ResolverDnsApplier::Apply(DnsMechanism mechanism, const std::string& interface_name,
                                         const std::vector<std::string>& servers) {
  // These checks run before any mechanism is touched, so a refused request changes nothing.
  if (!ServersAreSafe(servers) || !IsSafeInterfaceName(interface_name))
    return DnsApplyResult::Refused;
  switch (mechanism) {
    case DnsMechanism::Resolved: {
      const int index = static_cast<int>(::if_nametoindex(interface_name.c_str()));
      if (index == 0) return DnsApplyResult::Failed;
      return ResolvedBus(tools_.bus_address, tools_.time_limit).SetLinkServers(index, servers)
                 ? DnsApplyResult::Applied
                 : DnsApplyResult::Failed;
    }
    case DnsMechanism::Resolvconf: {
      std::string resolvconf = FindTool(tools_.resolvconf, "resolvconf");
      if (resolvconf.empty()) return DnsApplyResult::NoResolverManager;
      std::string input;
      for (const std::string& server : servers) input += "nameserver " + server + "\n";
      return RunTool({resolvconf, "-a", interface_name + kResolvconfRecordSuffix}, input,
                     tools_.time_limit)
                 ? DnsApplyResult::Applied
                 : DnsApplyResult::Failed;
    }
    case DnsMechanism::ResolvConfFile: {
      // The new file holds only the header and the nameserver lines; nothing else from the earlier
      // file is carried over.
      std::string text = kFileHeader;
      for (const std::string& server : servers) text += "nameserver " + server + "\n";
      return ReplaceFile(tools_.resolv_conf, text) ? DnsApplyResult::Applied
                                                   : DnsApplyResult::Failed;
    }
    case DnsMechanism::AdapterNameServer:  // Windows' only
    case DnsMechanism::None:
      break;
  }
  return DnsApplyResult::NoResolverManager;
}

DnsApplyResult ResolverDnsApplier::Undo(const DnsUndo& undo) {
  // The record is checked again here, so Undo acts only on a record that RefusedDnsUndo accepts,
  // whoever made it.
  if (!RefusedDnsUndo(undo).empty()) return DnsApplyResult::Refused;
  switch (undo.mechanism) {
    case DnsMechanism::Resolved: {
      const int index = static_cast<int>(::if_nametoindex(undo.interface_name.c_str()));
      if (index == 0) return DnsApplyResult::Applied;  // the link is gone, and its settings too
      ResolvedBus bus(tools_.bus_address, tools_.time_limit);
      // An empty captured list means the link had no servers of its own, so reverting the link
      // restores that state instead of setting an empty list.
      const bool ok =
          undo.servers.empty() ? bus.RevertLink(index) : bus.SetLinkServers(index, undo.servers);
      return ok ? DnsApplyResult::Applied : DnsApplyResult::Failed;
    }
    case DnsMechanism::Resolvconf: {
      std::string resolvconf = FindTool(tools_.resolvconf, "resolvconf");
      if (resolvconf.empty()) return DnsApplyResult::NoResolverManager;
      // Deletes the record under the same name Apply used; no input is piped to the tool.
      return RunTool({resolvconf, "-d", undo.interface_name + kResolvconfRecordSuffix}, {},
                     tools_.time_limit)
                 ? DnsApplyResult::Applied
                 : DnsApplyResult::Failed;
    }
    case DnsMechanism::ResolvConfFile:
      // Puts back the captured text, or the link when link_target is set; when no file existed at
      // capture, both are empty and an empty file is written.
      return ReplaceFile(tools_.resolv_conf, undo.file_text, undo.link_target)
                 ? DnsApplyResult::Applied
                 : DnsApplyResult::Failed;
    case DnsMechanism::AdapterNameServer:  // Windows' only
    case DnsMechanism::None:
      break;
  }
  // Windows-only and None mechanisms are refused.
  return DnsApplyResult::Refused;
}

}  // namespace tarvo
