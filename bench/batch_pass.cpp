// One pass of the batch latency test over 1,000 rows pointed at loopback addresses and at peers
// on veth links, with the real ICMP pinger, the worker pool and the producer's real 50 ms pace.
// Prints the pass time beside the pace it must keep (rows × 50 ms), the CPU time the test spends
// per ping, and the round trips it measured beside those of the system's `ping` (iputils) on the
// same targets in the same run.
//
// As root the program moves into a network namespace of its own and builds its peers there, so
// nothing outside it is touched; otherwise it pings loopback only.
//
//   bench_batch_pass [rows, default 1000] [peers, default 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_network.h"
#include "lines/batch_speed_test.h"
#include "lines/latency_pings.h"
#include "lines/line_table.h"
#include "platform/linux/icmp_pinger.h"
#include "platform/sim/virtual_scheduler.h"
#include "session/session.h"
#include "util/text.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const PingRequest kBatch = BatchPingRequest("");
constexpr auto kMainLoopTick = 20ms;  // how often the "window" runs its posted work and timers

// The round trips of the replies, in milliseconds.
struct Rtts {
  std::vector<double> ms;
  int sent = 0;
  double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double Avg() const {
    double sum = 0;
    for (double m : ms) sum += m;
    return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
  }
};

// The real pinger, remembering the round trip of each of the first `limit` pings per host, and
// when the last of them was sent and answered.
class RecordingPinger : public Pinger {
 public:
  explicit RecordingPinger(std::size_t limit) : limit_(limit) {}

  PingResult Ping(const PingRequest& request) override {
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      index = started_++;
      if (index + 1 == limit_) lastSent_ = Clock::now();
    }
    PingResult result = pinger_.Ping(request);
    std::lock_guard lock(mutex_);
    if (index < limit_) {
      Rtts& rtts = byHost_[request.host];
      ++rtts.sent;
      if (result.Replied())
        rtts.ms.push_back(std::chrono::duration<double, std::milli>(result.elapsed).count());
      if (++returned_ == limit_) lastAnswered_ = Clock::now();
    }
    return result;
  }
  void Interrupt() override { pinger_.Interrupt(); }

  // Whether the first `limit` pings have all returned.
  bool Done() const {
    std::lock_guard lock(mutex_);
    return returned_ == limit_;
  }
  Clock::time_point LastSent() const {
    std::lock_guard lock(mutex_);
    return lastSent_;
  }
  Clock::time_point LastAnswered() const {
    std::lock_guard lock(mutex_);
    return lastAnswered_;
  }
  std::map<std::string, Rtts> ByHost() const {
    std::lock_guard lock(mutex_);
    return byHost_;
  }

 private:
  IcmpPinger pinger_;
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t started_ = 0, returned_ = 0;
  Clock::time_point lastSent_{}, lastAnswered_{};
  std::map<std::string, Rtts> byHost_;
};

class SilentView : public WindowView {
 public:
  void ShowMessage(MessageIcon, const std::string& text) override {
    std::printf("message: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&) override { return true; }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override {}
};

int Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int peerCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;

  const bool ownNamespace = bench::EnterOwnNetworkNamespace();
  std::vector<std::string> targets = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  std::vector<std::unique_ptr<bench::Peer>> peers;
  if (ownNamespace) {
    bench::AllowDatagramSockets(true);  // ours and `ping` both use datagram sockets
    for (int i = 0; i < peerCount; ++i) {
      peers.push_back(std::make_unique<bench::Peer>(i));
      if (peers.back()->up()) targets.push_back(peers.back()->address());
    }
    std::printf("In a network namespace of its own: 3 loopback addresses and %zu veth peers.\n",
                targets.size() - 3);
  } else {
    std::printf("Not root (or no namespaces): loopback of this machine only.\n");
  }
  if (!IcmpPinger::UsableKind()) {
    std::printf("No ICMP socket allowed to this user: nothing to measure.\n");
    return 0;
  }

  // The window's side: session, controls, table, tableResort, posted work, run by this thread.
  Session session;
  session.language = kLangEnglish;
  WindowState<MainControl> state;
  state.SetItems(MainControl::lineList, {"bench"});
  state.SetItemIndex(MainControl::lineList, 0);
  VirtualScheduler mainThread;
  LineTable table(&mainThread);
  for (int i = 0; i < rows; ++i) {
    auto record = std::make_shared<LineRecord>();
    record->name = "row-" + std::to_string(i);
    record->ip = targets[static_cast<std::size_t>(i) % targets.size()];
    record->delay = "NA";
    table.Add(std::move(record));
  }
  SilentView view;
  RecordingPinger pinger(static_cast<std::size_t>(rows));
  BatchSpeedTest* test = nullptr;
  std::unique_ptr<Timer> resortTimer =
      mainThread.CreateTimer("tableResort", 2000, [&] { test->ResortTable(); });
  BatchSpeedTest batch(
      BatchSpeedTest::Parts{session, mainThread, pinger, state, table, *resortTimer, view});
  test = &batch;

  const double pace = rows * static_cast<double>(BatchSpeedTest::kRowInterval.count());
  std::printf("\nOne pass over %d rows (%zu targets), %d data bytes, TTL %d, pace %d ms a row\n",
              rows, targets.size(), kBatch.payloadBytes, kBatch.ttl,
              static_cast<int>(BatchSpeedTest::kRowInterval.count()));

  const double cpuStart = bench::ProcessCpuMs(), mainCpuStart = bench::ThreadCpuMs();
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  batch.ToggleBatchTest();
  // The window runs its timers and posted work while the producer queues the pass and the pool
  // pings, until every ping of the pass has returned.
  while (!pinger.Done()) {
    std::this_thread::sleep_for(kMainLoopTick);
    Clock::time_point now = Clock::now();
    mainThread.Advance(static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()));
    last = now;
  }
  const double cpuMs = bench::ProcessCpuMs() - cpuStart;
  const double mainCpuMs = bench::ThreadCpuMs() - mainCpuStart;
  const int threads = batch.PoolCounts().threads;
  batch.ToggleBatchTest();  // pause: one re-sort
  mainThread.RunPosted();

  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The last row's ping is sent as soon as the producer queues it: the pool has idle threads.
  const double passMs = ms(pinger.LastSent() - start);
  std::printf("  pass: last row sent after %.1f ms; pace %d rows x 50 ms = %.0f ms; ratio %.4f\n",
              passMs, rows, pace, passMs / pace);
  std::printf("  its reply came %.3f ms later\n", ms(pinger.LastAnswered() - pinger.LastSent()));
  const double testCpuPerPing = (cpuMs - mainCpuMs) * 1000 / rows;
  std::printf(
      "  CPU per ping: %.1f us for the producer, pool and pinger; %.1f us with the window's "
      "thread (%.0f ms of CPU in all)\n",
      testCpuPerPing, cpuMs * 1000 / rows, cpuMs);
  std::printf("  pool: %d threads at the end of the pass\n", threads);

  int measured = 0, failed = 0;
  for (const auto& record : table.Rows()) {
    std::string delay = table.Delay(*record);
    if (ParseInt32(delay))
      ++measured;
    else if (delay != "NA")
      ++failed;
  }
  std::printf("  rows with a latency %d, with the failure text %d, unmeasured %d\n", measured,
              failed, rows - measured - failed);

  std::printf("\n  %-12s %-32s %-32s %s\n", "target", "batch test min/avg/max ms (replies)",
              "ping min/avg/max ms (replies)", "avg test/ping");
  double pingCpu = 0;
  int pingCount = 0;
  const std::map<std::string, Rtts> byHost = pinger.ByHost();
  for (const std::string& target : targets) {
    auto found = byHost.find(target);
    Rtts ours = found == byHost.end() ? Rtts{} : found->second;
    int count = std::max(ours.sent, 1);
    bench::SystemPing reference =
        bench::RunSystemPing(target, count, kBatch.payloadBytes, kBatch.ttl, kBatch.timeoutMs);
    pingCpu += reference.cpuMs;
    pingCount += count;
    char mine[64], theirs[64];
    std::snprintf(mine, sizeof mine, "%.3f/%.3f/%.3f (%zu of %d)", ours.Min(), ours.Avg(),
                  ours.Max(), ours.ms.size(), ours.sent);
    std::snprintf(theirs, sizeof theirs, "%.3f/%.3f/%.3f (%d of %d)", reference.min, reference.avg,
                  reference.max, reference.received, count);
    std::printf("  %-12s %-32s %-32s %.2f\n", target.c_str(), mine, theirs,
                reference.avg > 0 ? ours.Avg() / reference.avg : 0.0);
  }
  const double pingCpuPerPing = pingCount ? pingCpu * 1000 / pingCount : 0.0;
  std::printf(
      "  CPU per ping of the system's ping, its process start included: %.1f us; "
      "ratio test/ping %.2f\n",
      pingCpuPerPing, pingCpuPerPing > 0 ? testCpuPerPing / pingCpuPerPing : 0.0);
  return 0;
}

}  // namespace
}  // namespace tarvo

int main(int argc, char** argv) {
  return tarvo::Main(argc, argv);
}
