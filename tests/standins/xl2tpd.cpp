// Stand-in for xl2tpd run in the foreground ("-D -c conf -s secrets -p pidfile -C control").
// It keeps the control file protocol ("@<reply file> <command>"; a: add a call, c: connect,
// d: disconnect, r: remove), logs to its standard error in xl2tpd's words, and on a connect
// starts the pppd stand-in beside it the way xl2tpd starts pppd: a pseudo-terminal as device,
// then "passive nodetach" and "file <pppoptfile>". When that pppd ends it logs its exit status.
//
// TARVO_STANDIN_XL2TPD      "noanswer": the server never answers the tunnel, which is given up
//                           after 500 ms with the real daemon's log lines
// TARVO_STANDIN_REPORT_DIR  where xl2tpd.<pid>.report is written (every command seen)
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "standin_common.h"

namespace {

struct Call {
  std::string server;
  std::string optionsFile;
  pid_t pppd = -1;
  int ptyMaster = -1;
};

std::map<std::string, Call> calls;
std::string controlPath, pidPath;
std::string silentServer;  // the server of a call whose tunnel gets no answer

void Log(const std::string& line) {
  std::fprintf(stderr, "xl2tpd[%d]: %s\n", static_cast<int>(::getpid()), line.c_str());
  std::fflush(stderr);
}

std::string Argument(int argc, char** argv, const std::string& flag) {
  for (int i = 1; i + 1 < argc; ++i)
    if (flag == argv[i]) return argv[i + 1];
  return {};
}

void Reply(const std::string& file, const std::string& text) {
  if (file.empty()) return;
  int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);  // xl2tpd writes only into a file we made
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
  ::unlink(file.c_str());
}

pid_t StartPppd(Call& call) {
  call.ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (call.ptyMaster < 0 || ::grantpt(call.ptyMaster) != 0 || ::unlockpt(call.ptyMaster) != 0)
    return -1;
  std::string device = ::ptsname(call.ptyMaster);
  std::string program = standin::OwnFolder() + "/pppd";
  pid_t child = ::fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execl(program.c_str(), program.c_str(), device.c_str(), "passive", "nodetach", "file",
            call.optionsFile.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

void StopCall(Call& call) {
  if (call.pppd > 0) ::kill(call.pppd, SIGTERM);
}

std::string Handle(const std::string& command, std::chrono::steady_clock::time_point& failAt) {
  standin::Report("xl2tpd", "command", command);
  std::size_t space = command.find(' ');
  std::string verb = command.substr(0, space);
  std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
  auto words = standin::Split(rest, ' ');
  std::string name = words[0];
  if (verb == "a") {
    std::string settings = rest.substr(std::min(rest.size(), name.size() + 1));
    Call call;
    for (const auto& item : standin::Split(settings, ';')) {
      auto equals = item.find('=');
      if (equals == std::string::npos) continue;
      std::string key = item.substr(0, equals), value = item.substr(equals + 1);
      if (key == "lns") call.server = value;
      if (key == "pppoptfile") call.optionsFile = value;
    }
    calls[name] = call;
    return "00 OK\n";
  }
  auto it = calls.find(name);
  if (it == calls.end()) return "01 No such tunnel '" + name + "'\n";
  Call& call = it->second;
  if (verb == "c") {
    if (words.size() > 1) standin::Report("xl2tpd", "credentials_on_control", "1");
    Log("Connecting to host " + call.server + ", port 1701");
    if (standin::Env("XL2TPD") == "noanswer") {
      silentServer = call.server;
      failAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    } else {
      call.pppd = StartPppd(call);
    }
    return "00 OK\n";
  }
  if (verb == "d" || verb == "r") {
    StopCall(call);
    if (verb == "r" && call.pppd <= 0) calls.erase(it);
    return "00 OK\n";
  }
  return "01 Unknown command " + verb + "\n";
}

void Reap() {
  int status = 0;
  pid_t pid;
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    for (auto& [name, call] : calls) {
      if (call.pppd != pid) continue;
      call.pppd = -1;
      if (call.ptyMaster >= 0) ::close(call.ptyMaster);
      call.ptyMaster = -1;
      if (WIFEXITED(status))
        Log("child_handler : pppd exited for call 1 with code " +
            std::to_string(WEXITSTATUS(status)));
      else
        Log("child_handler : pppd terminated for call 1 by signal " +
            std::to_string(WTERMSIG(status)));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  controlPath = Argument(argc, argv, "-C");
  pidPath = Argument(argc, argv, "-p");
  if (controlPath.empty() || pidPath.empty() || Argument(argc, argv, "-c").empty()) return 1;
  std::ofstream(pidPath) << ::getpid() << "\n";
  ::unlink(controlPath.c_str());
  if (::mkfifo(controlPath.c_str(), 0600) != 0) return 1;
  Log("xl2tpd version xl2tpd-standin started");

  sigset_t handled;
  sigemptyset(&handled);
  for (int s : {SIGTERM, SIGINT, SIGCHLD}) sigaddset(&handled, s);
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);

  int control = ::open(controlPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  auto never = std::chrono::steady_clock::time_point::max();
  auto failAt = never;
  std::string pending;
  for (;;) {
    if (std::chrono::steady_clock::now() >= failAt) {
      // xl2tpd 1.3.18's words, spaces and capitals included.
      Log("Maximum retries exceeded for tunnel 22476.  Closing.");
      Log("Connection 0 closed to " + silentServer + ", port 1701 (Timeout)");
      failAt = never;
    }
    pollfd fds[2] = {{signals, POLLIN, 0}, {control, POLLIN, 0}};
    ::poll(fds, 2, 50);
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) {
          Reap();
        } else {
          for (auto& [name, call] : calls) StopCall(call);
          ::unlink(controlPath.c_str());
          ::unlink(pidPath.c_str());
          Log("death_handler: Fatal signal " + std::to_string(info.ssi_signo) + " received");
          return 1;
        }
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[1024];
      ssize_t n = ::read(control, buffer, sizeof buffer);
      if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::string replyFile;
        if (!line.empty() && line[0] == '@') {
          std::size_t space = line.find(' ');
          if (space == std::string::npos) continue;
          replyFile = line.substr(1, space - 1);
          line = line.substr(space + 1);
        }
        Reply(replyFile, Handle(line, failAt));
      }
      if (n == 0) {  // the writer left: wait for the next one, as xl2tpd reopens its end
        ::close(control);
        control = ::open(controlPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }
    }
  }
}
