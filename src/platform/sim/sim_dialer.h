#pragma once
// The simulated dial-up backend, for tests and the demo. Each dial follows a script of states
// over the scheduler's time (virtual time in tests): progress phases, then up or a failure; a link
// that is up has a client address and counters that grow by the second, may be set beyond 2^31,
// and drops (LinkPhase::Ended) on demand. Profiles live in memory.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialer.h"
#include "platform/scheduler.h"

namespace tarvo {

// Told when a simulated link comes up and goes away, so that a simulated routing table can show
// the link (as "pppN") with its addresses.
class SimLinkObserver {
 public:
  virtual ~SimLinkObserver() = default;
  virtual void SimLinkUp(const std::string& ifname, const std::string& clientIp,
                         const std::string& serverIp) = 0;
  virtual void SimLinkDown(const std::string& ifname) = 0;
};

struct SimDialScript {
  struct Step {
    uint64_t atMs;  // after Dial
    LinkState state;
  };
  // In time order (they are sorted at the dial). Before the first step the dial is at
  // LinkPhase::Preparing. An Up step brings the link up; an Ended step after it drops it; a
  // Failed step ends the dial.
  std::vector<Step> steps;
  std::string clientIp;  // empty: a fresh address for each dial
  std::string serverIp = "10.8.0.1";
  uint64_t sentBytesPerSecond = 6000;
  uint64_t receivedBytesPerSecond = 48000;

  // Reaches the server, logs in, and is connected after `ms` (3 s by default).
  static SimDialScript ConnectsAfter(uint64_t ms = 3000);
  // Fails with `failure` after `ms`, having reached the server.
  static SimDialScript FailsWith(DialError failure, uint64_t ms = 2000);
  // Stays at a progress state forever.
  static SimDialScript NeverAnswers();
};

// Operations whose next call can be made to fail.
enum class SimDialerOperation { SaveProfile, Dial };

class SimDialer : public Dialer {
 public:
  explicit SimDialer(Scheduler& scheduler);

  // Scripting.
  void SetDefaultScript(SimDialScript script) { defaultScript_ = std::move(script); }
  // The script of the next dial (queued; the default script once the queue is empty).
  void ScriptNextDial(SimDialScript script) { queued_.push_back(std::move(script)); }
  // The next call of `operation` returns `error` without doing anything.
  void FailNext(SimDialerOperation operation, DialError error) { failures_[operation] = error; }
  // Every connected link drops now.
  void DropLinks();
  // How long a hang-up takes (0 by default: at once); with Events the scheduler's timers and
  // posted work run meanwhile when the caller keeps its timers running, as they do while the
  // real dialer waits for pppd to end.
  void SetHangUpMs(int ms) { hangUpMs_ = ms; }
  // How LookUpServer answers for `host`: `address` (nothing: the name does not resolve) after
  // `afterMs` of the scheduler's time. An unscripted host name does not resolve, at once.
  void ScriptServerLookup(const std::string& host, std::optional<std::string> address,
                          uint64_t afterMs = 0);
  // LookUpServer never answers for `host`, as with a resolver that hangs.
  void ScriptServerLookupHangs(const std::string& host);
  // Host names looked up so far, in order.
  const std::vector<std::string>& ServerLookups() const { return lookups_; }
  // Sets a connected link's counters (64-bit; they keep growing from there).
  void SetTraffic(LinkId link, uint64_t sent, uint64_t received);
  void SetLinkObserver(SimLinkObserver* observer) { observer_ = observer; }

  // Inspection.
  struct DialRecord {
    LinkId link = 0;
    std::string profileName;
    LinkProfile profile;  // with the credentials stored for it
    uint64_t atMs = 0;
  };
  const std::vector<DialRecord>& Dials() const { return dials_; }
  // Every call, as "Operation(argument)", in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  // How often a link's state has been read.
  std::size_t StateReadings() const { return stateReadings_; }
  std::vector<std::string> ProfileNames() const;
  // The stored profile with its credentials.
  std::optional<LinkProfile> StoredProfile(const std::string& name) const;
  std::vector<LinkId> ActiveLinks();

  DialError SaveProfile(const std::string& name, const LinkProfile& profile) override;
  std::optional<LinkProfile> LoadProfile(const std::string& name) override;
  DialError DeleteProfile(const std::string& name) override;
  std::string CredentialsLocation(const std::string& name) override;
  DialError Dial(const std::string& profileName, LinkId& link) override;
  LinkState State(LinkId link) override;
  std::optional<LinkAddresses> Addresses(LinkId link) override;
  std::optional<LinkTraffic> Traffic(LinkId link) override;
  DialError HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) override;
  std::optional<ActiveLink> FirstActiveLink() override;
  void LookUpServer(const std::string& server, ServerLookupDone done) override;

 private:
  struct Connection {
    LinkId link = 0;
    std::string profileName;
    SimDialScript script;
    uint64_t startMs = 0;
    std::string ifname;
    std::string clientIp;
    LinkState state{LinkPhase::Preparing};
    std::size_t nextStep = 0;           // the first script step not yet reached
    std::optional<uint64_t> upSinceMs;  // while connected
    uint64_t sentBase = 0, receivedBase = 0;
    bool linkShown = false;
  };

  LinkState Refresh(Connection& connection);
  void BringUp(Connection& connection, uint64_t atMs);
  void TakeDown(Connection& connection, uint64_t atMs);
  Connection* Find(LinkId link);
  std::optional<DialError> TakeFailure(SimDialerOperation operation);
  void Record(const std::string& call) { calls_.push_back(call); }

  struct ScriptedLookup {
    std::optional<std::string> address;
    uint64_t afterMs = 0;
    bool hangs = false;
  };

  Scheduler& scheduler_;
  int hangUpMs_ = 0;
  std::size_t stateReadings_ = 0;
  std::map<std::string, ScriptedLookup> scriptedLookups_;
  std::vector<std::string> lookups_;
  std::vector<std::unique_ptr<Timer>> lookupTimers_;
  SimDialScript defaultScript_ = SimDialScript::ConnectsAfter();
  std::deque<SimDialScript> queued_;
  std::map<SimDialerOperation, DialError> failures_;
  SimLinkObserver* observer_ = nullptr;
  std::map<std::string, LinkProfile> profiles_;
  std::map<LinkId, Connection> connections_;
  std::vector<DialRecord> dials_;
  std::vector<std::string> calls_;
  LinkId nextLink_ = 1;
  unsigned dialCount_ = 0;
};

}  // namespace tarvo
