#pragma once
// What the ping benchmarks share: shell commands, veth peers in network namespaces of their own,
// the system's `ping` as the reference, and CPU clocks.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

#include "support/namespace_holder.h"

namespace tarvo::bench {

inline bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Moves the program into a network namespace of its own with its loopback up; as root only.
inline bool EnterOwnNetworkNamespace() {
  return ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 && Run("ip link set lo up");
}

// A process sleeping in a network namespace of its own, joined to ours by a veth pair: the peer
// answers at 10.201.<index>.2. Made from inside the benchmark's own namespace.
class Peer {
 public:
  explicit Peer(int index) : address_("10.201." + std::to_string(index) + ".2") {
    std::string here = "bp" + std::to_string(index), there = "bq" + std::to_string(index);
    std::string net = "10.201." + std::to_string(index);
    up_ = holder_.made() &&
          Run("ip link add " + here + " type veth peer name " + there + " netns " +
              std::to_string(holder_.pid())) &&
          Run("ip addr add " + net + ".1/24 dev " + here + " && ip link set " + here + " up") &&
          Run("nsenter -t " + std::to_string(holder_.pid()) +
              " -n sh -c 'ip link set lo up && ip addr add " + address_ + "/24 dev " + there +
              " && ip link set " + there + " up'");
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool up() const { return up_; }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  testing::NamespaceHolder holder_;
  bool up_ = false;
};

// The setting is per namespace: only changed inside the benchmark's own.
inline void AllowDatagramSockets(bool allow) {
  std::ofstream("/proc/sys/net/ipv4/ping_group_range") << (allow ? "0 2147483647" : "1 0");
}

inline double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double ChildrenCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One run of the system's `ping` (iputils): its summary and the CPU time it took.
struct SystemPing {
  double min = 0, avg = 0, max = 0;
  int received = 0;
  double cpuMs = 0;  // user + system time of the ping process
};

// `count` pings to `target`, 10 ms apart, with the payload, TTL and time-out given.
inline SystemPing RunSystemPing(const std::string& target, int count, int payloadBytes, int ttl,
                                int timeoutMs) {
  SystemPing result;
  double before = ChildrenCpuMs();
  std::string out = Capture("ping -n -q -c " + std::to_string(count) + " -i 0.01 -s " +
                            std::to_string(payloadBytes) + " -t " + std::to_string(ttl) + " -W " +
                            std::to_string(std::max(timeoutMs / 1000, 1)) + " " + target + " 2>&1");
  result.cpuMs = ChildrenCpuMs() - before;
  size_t stats = out.find("min/avg/max/mdev = ");
  if (stats != std::string::npos) {
    std::sscanf(out.c_str() + stats, "min/avg/max/mdev = %lf/%lf/%lf", &result.min, &result.avg,
                &result.max);
  }
  size_t received = out.find(" received");
  if (received != std::string::npos) {
    size_t start = out.rfind(", ", received);
    result.received = std::atoi(out.c_str() + (start == std::string::npos ? 0 : start + 2));
  }
  return result;
}

}  // namespace tarvo::bench
