// Ping rounds against loopback and peers on veth links, with the Linux pinger alone and through
// the latency test's worker pool, printed beside the system's `ping` (iputils) on the same
// targets in the same run: round trips, and the CPU time each ping costs.
//
// As root the program moves into a network namespace of its own and builds its peers there, so
// nothing outside it is touched; otherwise it measures loopback only.
//
//   bench_ping [pings per target, default 50] [peers, default 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_network.h"
#include "lines/latency_pings.h"
#include "lines/worker_pool.h"
#include "platform/linux/icmp_pinger.h"

namespace tarvo {
namespace {

using bench::AllowDatagramSockets;
using bench::Peer;
using bench::ProcessCpuMs;
using bench::SystemPing;
using Clock = std::chrono::steady_clock;
using Kind = IcmpPinger::SocketKind;

// The batch test's request: the system `ping` is given the same.
const PingRequest kBatch = BatchPingRequest("");
const int kPayloadBytes = kBatch.payloadBytes;
const int kTtl = kBatch.ttl;
const int kTimeoutMs = kBatch.timeoutMs;
constexpr auto kGap =
    std::chrono::milliseconds(10);  // between two pings to one target, as `ping -i 0.01`

struct Rtts {
  std::vector<double> ms;  // replies only
  int sent = 0;
  void Add(const PingResult& result) {
    ++sent;
    if (result.Replied())
      ms.push_back(std::chrono::duration<double, std::milli>(result.elapsed).count());
  }
  double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double Avg() const {
    double sum = 0;
    for (double m : ms) sum += m;
    return ms.empty() ? 0 : sum / ms.size();
  }
};

SystemPing RunSystemPing(const std::string& target, int count) {
  return bench::RunSystemPing(target, count, kPayloadBytes, kTtl, kTimeoutMs);
}

PingRequest Request(const std::string& target) {
  return BatchPingRequest(target);
}

const char* Name(Kind kind) {
  return kind == Kind::kDatagram ? "datagram" : "raw";
}

void MeasureKind(Kind kind, const std::vector<std::string>& targets, int count) {
  IcmpPinger pinger(kind);
  std::printf("\n%s sockets, %d pings per target %d ms apart, %d data bytes, TTL %d\n", Name(kind),
              count, static_cast<int>(kGap.count()), kPayloadBytes, kTtl);
  std::printf("  %-12s %-30s %-30s %s\n", "target", "ours min/avg/max ms (replies)",
              "ping min/avg/max ms (replies)", "avg ours/ping");
  double ourCpu = 0, pingCpu = 0;
  int ourPings = 0, systemPings = 0;
  // What one `ping` process costs besides its pings: start-up, socket, summary.
  double pingStartCpu = RunSystemPing(targets.front(), 1).cpuMs;
  for (const std::string& target : targets) {
    Rtts ours;
    double cpuBefore = ProcessCpuMs();
    for (int i = 0; i < count; ++i) {
      ours.Add(pinger.Ping(Request(target)));
      std::this_thread::sleep_for(kGap);
    }
    ourCpu += ProcessCpuMs() - cpuBefore;
    ourPings += count;
    SystemPing reference = RunSystemPing(target, count);
    pingCpu += reference.cpuMs;
    systemPings += count;
    char mine[64], theirs[64];
    std::snprintf(mine, sizeof mine, "%.3f/%.3f/%.3f (%zu)", ours.Min(), ours.Avg(), ours.Max(),
                  ours.ms.size());
    std::snprintf(theirs, sizeof theirs, "%.3f/%.3f/%.3f (%d)", reference.min, reference.avg,
                  reference.max, reference.received);
    std::printf("  %-12s %-30s %-30s %.2f\n", target.c_str(), mine, theirs,
                reference.avg > 0 ? ours.Avg() / reference.avg : 0.0);
  }
  double ourPerPing = ourCpu * 1000 / ourPings, pingPerPing = pingCpu * 1000 / systemPings;
  double pingStarts = pingStartCpu * static_cast<double>(targets.size());
  double pingMarginal = std::max(pingCpu - pingStarts, 0.0) * 1000 / systemPings;
  std::printf(
      "  CPU per ping: ours %.1f us; ping %.1f us with its process start, %.1f us without; "
      "ratios %.2f and %.2f\n",
      ourPerPing, pingPerPing, pingMarginal, pingPerPing > 0 ? ourPerPing / pingPerPing : 0.0,
      pingMarginal > 0 ? ourPerPing / pingMarginal : 0.0);

  // Every ping of a round queued at once into the pool, as a batch test with a long queue does.
  std::mutex mutex;
  Rtts pooled;
  WorkerPool pool;
  int total = count * static_cast<int>(targets.size());
  double cpuBefore = ProcessCpuMs();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    for (const std::string& target : targets) {
      pool.Submit([&, target] {
        PingResult result = pinger.Ping(Request(target));
        std::lock_guard lock(mutex);
        pooled.Add(result);
      });
    }
  }
  while (pool.Snapshot().completed + pool.Snapshot().failed < static_cast<uint64_t>(total)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  double cpuPerPing = (ProcessCpuMs() - cpuBefore) * 1000 / total;
  std::printf(
      "  through the pool (%d threads): %d pings in %.1f ms, %zu replies, min/avg/max "
      "%.3f/%.3f/%.3f ms, "
      "CPU per ping %.1f us (%.2f of ours alone)\n",
      pool.Snapshot().threads, total, wallMs, pooled.ms.size(), pooled.Min(), pooled.Avg(),
      pooled.Max(), cpuPerPing, ourPerPing > 0 ? cpuPerPing / ourPerPing : 0.0);
}

int Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  int peerCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;

  bool ownNamespace = bench::EnterOwnNetworkNamespace();
  std::vector<std::string> targets = {"127.0.0.1"};
  std::vector<std::unique_ptr<Peer>> peers;
  if (ownNamespace) {
    for (int i = 0; i < peerCount; ++i) {
      peers.push_back(std::make_unique<Peer>(i));
      if (peers.back()->up()) targets.push_back(peers.back()->address());
    }
    std::printf("In a network namespace of its own: loopback and %zu veth peers.\n",
                targets.size() - 1);
  } else {
    std::printf("Not root (or no namespaces): loopback of this machine only.\n");
  }

  std::vector<Kind> kinds;
  if (ownNamespace) {
    kinds = {Kind::kDatagram, Kind::kRaw};
  } else if (auto usable = IcmpPinger::UsableKind()) {
    kinds = {*usable};
  } else {
    std::printf("No ICMP socket allowed to this user: nothing to measure.\n");
    return 0;
  }
  for (Kind kind : kinds) {
    if (ownNamespace)
      AllowDatagramSockets(kind == Kind::kDatagram);  // `ping` then picks the same kind
    MeasureKind(kind, targets, count);
  }
  return 0;
}

}  // namespace
}  // namespace tarvo

int main(int argc, char** argv) {
  return tarvo::Main(argc, argv);
}
