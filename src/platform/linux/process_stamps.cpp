#include "platform/linux/process_stamps.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tarvo {

namespace {
constexpr int kStartTimeField = 22;  // of /proc/PID/stat, counted from 1
constexpr int kPollMs = 20;

// A zombie still has its /proc entry but has ended.
bool IsZombie(const std::string& afterName) {
  return afterName.size() > 1 && afterName[1] == 'Z';
}
}  // namespace

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  if (pid <= 1) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // The name (field 2) is in parentheses and may hold spaces: count fields after its ')'.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string rest = text.substr(close + 1);
  if (IsZombie(rest)) return std::nullopt;
  std::istringstream fields(rest);
  std::string field;
  for (int n = 3; n <= kStartTimeField; ++n)
    if (!(fields >> field)) return std::nullopt;
  try {
    return std::stoull(field);
  } catch (...) {
    return std::nullopt;
  }
}

bool EndProcessIfSame(pid_t pid, uint64_t startTime, int waitMs) {
  auto same = [&] { return ProcessStartTime(pid) == startTime; };
  if (!same()) return true;
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < waitMs; waited += kPollMs) {
    ::waitpid(pid, nullptr, WNOHANG);  // reaps it when it is our own child
    if (!same()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  if (same()) ::kill(pid, SIGKILL);
  for (int waited = 0; waited < 1000; waited += kPollMs) {
    ::waitpid(pid, nullptr, WNOHANG);
    if (!same()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return !same();
}

}  // namespace tarvo
