/*
 * Answers pings from per-host scripts, a fixed default or a hash-derived demo network, all behind
 * one mutex and one condition variable. Ping picks the host's next answer and turns it into a
 * result under the request's time-out. Unless timing is instant, it then waits out the elapsed
 * time in real or virtual time while counted as in flight. Interrupt and the destructor wake every
 * waiter, and the destructor then blocks until none remain.
 */
#include "platform/sim/sim_pinger.h"

#include "util/inet.h"

namespace tarvo {
namespace {

// The demo network's shape.
constexpr uint64_t kSilentHostOneIn = 11;
constexpr uint64_t kLostPingOneIn = 40;
constexpr uint64_t kMinBaseMs = 12;
constexpr uint64_t kBaseSpanMs = 180;

// Hashing the host name gives each host the same demo behaviour in every run.
uint64_t HashText(const std::string& text) {  // FNV-1a
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

uint64_t MixBits(uint64_t x) {  // splitmix64 finaliser
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

PingResult Interrupted() {
  PingResult result;
  result.outcome = PingOutcome::kInterrupted;
  return result;
}

bool IsDottedAddress(const std::string& host) {
  in_addr address;
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// How long a ping with `answer` takes under `timeoutMs`, and what it reports: an answer that
// would come at or after the time-out is no answer.
PingResult Outcome(const PingRequest& request, SimAnswer answer) {
  PingResult result;
  // A negative time-out counts as 0, so every reply then times out.
  int timeoutMs = std::max(request.timeoutMs, 0);
  result.outcome = answer.outcome;
  if (answer.outcome == PingOutcome::kUnresolved) return result;
  // Only a dotted IPv4 host is echoed back as the address; a host name leaves it empty.
  result.address = IsDottedAddress(request.host) ? request.host : std::string();
  bool answers = answer.outcome == PingOutcome::kReply || answer.outcome == PingOutcome::kIcmpError;
  // For example, under a 200 ms time-out a 250 ms reply becomes kTimedOut with 200 ms elapsed,
  // while a 150 ms reply stays a reply at 150 ms. A scripted no-reply also takes the full
  // time-out, and a send failure takes 0.
  if (answers && answer.ms >= timeoutMs) result.outcome = PingOutcome::kTimedOut;
  int ms = result.outcome == PingOutcome::kTimedOut ? timeoutMs
           : answers                                ? std::max(answer.ms, 0)
                                                    : 0;
  result.elapsed = std::chrono::milliseconds(ms);
  return result;
}

}  // namespace

SimPinger::SimPinger(Timing timing) : timing_(timing) {}

SimPinger::~SimPinger() {
  // Pings still waiting end now; none may outlive the pinger.
  std::unique_lock lock(mutex_);
  interrupted_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return inFlight_ == 0; });
}

void SimPinger::Script(const std::string& host, SimAnswer answer) {
  Script(host, std::vector{answer});
}

void SimPinger::Script(const std::string& host, std::vector<SimAnswer> answers) {
  std::lock_guard lock(mutex_);
  // An empty list removes the script, so the host falls back to the default or the demo network.
  if (answers.empty()) {
    scripts_.erase(host);
  } else {
    scripts_[host] = std::move(answers);
  }
}

void SimPinger::ScriptDefault(SimAnswer answer) {
  std::lock_guard lock(mutex_);
  default_ = answer;
  // Setting a default also switches the demo network off.
  demo_ = false;
}

void SimPinger::UseDemoNetwork() {
  std::lock_guard lock(mutex_);
  demo_ = true;
}

SimAnswer SimPinger::DemoAnswer(const std::string& host, uint64_t index) {
  uint64_t hostBits = MixBits(HashText(host));
  if (hostBits % kSilentHostOneIn == 0) return SimAnswer::NoReply();
  uint64_t pingBits = MixBits(hostBits ^ MixBits(index));
  if (pingBits % kLostPingOneIn == 0) return SimAnswer::NoReply();
  // The host bits alone decide silence and base latency, so each host stays consistent; the ping
  // bits, mixed with the index, decide loss and jitter. Jitter is centred on the base: with base
  // 100 the span is 15, and the offset runs from -7 to +7.
  uint64_t base = kMinBaseMs + (hostBits >> 16) % kBaseSpanMs;
  uint64_t jitterSpan = base / 8 + 3;  // a few per cent of the latency, at least a few ms
  uint64_t jitter = (pingBits >> 16) % jitterSpan;
  return SimAnswer::Reply(static_cast<int>(base + jitter - jitterSpan / 2));
}

SimAnswer SimPinger::NextAnswer(const std::string& host) {
  // The per-host counter advances on every ping, scripted or not. A script therefore cycles by
  // index modulo its length: with three answers, the fourth ping gets the first again.
  uint64_t index = pings_[host]++;
  auto script = scripts_.find(host);
  if (script != scripts_.end()) return script->second[index % script->second.size()];
  return demo_ ? DemoAnswer(host, index) : default_;
}

PingResult SimPinger::Ping(const PingRequest& request) {
  std::unique_lock lock(mutex_);
  if (interrupted_) return Interrupted();
  // The request is recorded even when the ping is later interrupted.
  if (record_) requests_.push_back(request);
  PingResult result = Outcome(request, NextAnswer(request.host));
  // The condition variable releases the lock during the wait, so other pings, Advance and
  // Interrupt can run meanwhile.
  if (timing_ != Timing::kInstant) WaitFor(lock, result.ElapsedMs());
  // Checked again after the wait, so an Interrupt arriving mid-wait turns the result into
  // kInterrupted.
  if (interrupted_) return Interrupted();
  return result;
}

void SimPinger::WaitFor(std::unique_lock<std::mutex>& lock, int ms) {
  // The count rises, with a notification, before waiting, so AwaitInFlight and the destructor see
  // the ping.
  ++inFlight_;
  changed_.notify_all();
  if (timing_ == Timing::kVirtual) {
    uint64_t due = now_ + static_cast<uint64_t>(ms);
    // A virtual ping is due at the clock value when it started plus ms; only Advance or Interrupt
    // wakes it.
    changed_.wait(lock, [&] { return interrupted_ || now_ >= due; });
  } else {
    // A real sleep ends early only on an interrupt.
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return interrupted_; });
  }
  --inFlight_;
  changed_.notify_all();
}

void SimPinger::Interrupt() {
  std::lock_guard lock(mutex_);
  // Never reset, so every later Ping returns kInterrupted at once.
  interrupted_ = true;
  changed_.notify_all();
}

void SimPinger::Advance(int ms) {
  std::lock_guard lock(mutex_);
  // Negative amounts are treated as 0, so the clock never goes back.
  now_ += static_cast<uint64_t>(std::max(ms, 0));
  changed_.notify_all();
}

uint64_t SimPinger::NowMs() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool SimPinger::AwaitInFlight(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Waits for the exact count, so a test can wait for pings to start (count above 0) or to finish
  // (0).
  return changed_.wait_for(lock, limit, [&] { return inFlight_ == count; });
}

std::size_t SimPinger::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

uint64_t SimPinger::PingsTo(const std::string& host) const {
  std::lock_guard lock(mutex_);
  auto found = pings_.find(host);
  return found == pings_.end() ? 0 : found->second;
}

void SimPinger::RecordRequests(bool on) {
  std::lock_guard lock(mutex_);
  record_ = on;
}

std::vector<PingRequest> SimPinger::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tarvo
