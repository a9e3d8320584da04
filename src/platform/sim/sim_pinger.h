#pragma once
// Scripted ICMP echo for the tests and the demo. Each host answers as its script says: always
// the same, or a sequence of answers in turn; unscripted hosts answer as the default says (no
// reply, or the demo network's believable latencies). Safe to call from many threads at once.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pinger.h"

namespace tarvo {

// One scripted answer to one ping.
struct SimAnswer {
  PingOutcome outcome = PingOutcome::kReply;
  int ms = 0;  // round trip of a reply or an ICMP error

  static SimAnswer Reply(int ms) { return {PingOutcome::kReply, ms}; }
  static SimAnswer NoReply() { return {PingOutcome::kTimedOut, 0}; }
  static SimAnswer Unreachable(int ms) { return {PingOutcome::kIcmpError, ms}; }
  static SimAnswer Unresolved() { return {PingOutcome::kUnresolved, 0}; }
  static SimAnswer SendFails() { return {PingOutcome::kFailed, 0}; }
};

class SimPinger : public Pinger {
 public:
  enum class Timing {
    kInstant,    // returns at once with the scripted times
    kRealSleep,  // takes the scripted time (the time-out when nothing answers) in real time
    kVirtual,    // takes it on this pinger's own virtual clock, which only Advance() moves
  };

  explicit SimPinger(Timing timing = Timing::kInstant);
  ~SimPinger() override;

  // Every ping to `host` gets `answer`.
  void Script(const std::string& host, SimAnswer answer);
  // Pings to `host` get these answers in turn, starting again from the first when used up.
  void Script(const std::string& host, std::vector<SimAnswer> answers);
  // Hosts without a script get `answer` (at first: no reply).
  void ScriptDefault(SimAnswer answer);
  // Hosts without a script answer as the demo network does (DemoAnswer).
  void UseDemoNetwork();

  // The demo network's answer to the `index`-th ping (from 0) to `host`, derived from the host
  // alone: a base latency of 12 to 191 ms with a few milliseconds of jitter, about one ping in 40
  // lost, and about one host in 11 that never answers.
  static SimAnswer DemoAnswer(const std::string& host, uint64_t index);

  PingResult Ping(const PingRequest& request) override;
  void Interrupt() override;

  // Virtual time: moves the clock on, letting every ping due by then return.
  void Advance(int ms);
  uint64_t NowMs() const;
  // Blocks until exactly `count` pings are waiting (on either clock), or `limit` of real time
  // has passed; whether they are.
  bool AwaitInFlight(std::size_t count, std::chrono::milliseconds limit) const;
  std::size_t InFlight() const;

  // How many pings `host` has received, and every request when recording is on.
  uint64_t PingsTo(const std::string& host) const;
  void RecordRequests(bool on);
  std::vector<PingRequest> Requests() const;

 private:
  SimAnswer NextAnswer(const std::string& host);
  void WaitFor(std::unique_lock<std::mutex>& lock, int ms);

  const Timing timing_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, std::vector<SimAnswer>> scripts_;
  std::map<std::string, uint64_t> pings_;
  SimAnswer default_ = SimAnswer::NoReply();
  bool demo_ = false;
  bool interrupted_ = false;
  uint64_t now_ = 0;
  std::size_t inFlight_ = 0;
  bool record_ = false;
  std::vector<PingRequest> requests_;
};

}  // namespace tarvo
