/*
 * Simulates dialling. Each Dial creates a Connection with a time-sorted script, and queries such
 * as State, Addresses, Traffic, ActiveLinks, FirstActiveLink and Dial first call Refresh, which
 * replays every step whose time has passed on the scheduler's clock. Entering Up starts the byte
 * counters and tells the observer; leaving Up folds the traffic so far into the base counters and
 * reports the link down. Ended connections stay in the map until HangUp extracts them. Profiles,
 * one-shot failures, queued scripts and scripted look-ups are all held on the dialer, and calls
 * are recorded for inspection.
 */
#include "platform/sim/sim_dialer.h"

#include <algorithm>
#include <set>

#include "platform/link_profile_checks.h"
#include "platform/scheduler.h"
#include "util/address_checks.h"

namespace tarvo {

namespace {

constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kReachServerMs = 500;
constexpr unsigned kClientAddressCount = 250;
constexpr int kHangUpPollMs = 50;

bool IsEnded(const LinkState& state) {
  return state.phase == LinkPhase::Ended || state.phase == LinkPhase::Failed;
}

bool IsUp(const LinkState& state) {
  return state.phase == LinkPhase::Up;
}

std::string ClientAddressOfDial(unsigned dialCount) {
  return "10.8.0." + std::to_string(2 + dialCount % kClientAddressCount);
}

}  // namespace

SimDialScript SimDialScript::ConnectsAfter(uint64_t ms) {
  SimDialScript script;
  // With the default 3000 ms: Reaching at 500, Authenticating at 1500, Up at 3000.
  script.steps = {{ms / 6, {LinkPhase::Reaching}},
                  {ms / 2, {LinkPhase::Authenticating}},
                  {ms, {LinkPhase::Up}}};
  return script;
}

SimDialScript SimDialScript::FailsWith(DialError failure, uint64_t ms) {
  SimDialScript script;
  // With the default 2000 ms: Reaching at min(500, 1000) = 500, Failed at 2000. With ms = 600,
  // Reaching comes at 300.
  script.steps = {{std::min(kReachServerMs, ms / 2), {LinkPhase::Reaching}},
                  {ms, {LinkPhase::Failed, failure}}};
  return script;
}

SimDialScript SimDialScript::NeverAnswers() {
  SimDialScript script;
  script.steps = {{kReachServerMs, {LinkPhase::Reaching}}};
  return script;
}

SimDialer::SimDialer(Scheduler& scheduler) : scheduler_(scheduler) {}

std::optional<DialError> SimDialer::TakeFailure(SimDialerOperation operation) {
  auto it = failures_.find(operation);
  if (it == failures_.end()) return std::nullopt;
  DialError error = it->second;
  // Erased once taken, so only the next call of the operation fails.
  failures_.erase(it);
  return error;
}

std::vector<std::string> SimDialer::ProfileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, profile] : profiles_) names.push_back(name);
  return names;
}

std::optional<LinkProfile> SimDialer::StoredProfile(const std::string& name) const {
  auto it = profiles_.find(name);
  if (it == profiles_.end()) return std::nullopt;
  return it->second;
}

std::vector<LinkId> SimDialer::ActiveLinks() {
  std::vector<LinkId> links;
  // Links still in a progress phase count as active, not only those that are Up.
  for (auto& [link, c] : connections_)
    if (!IsEnded(Refresh(c))) links.push_back(link);
  return links;
}

DialError SimDialer::SaveProfile(const std::string& name, const LinkProfile& profile) {
  Record("SaveProfile(" + name + ")");
  // The injected failure wins over the name and profile checks, and the call is recorded either
  // way.
  if (auto error = TakeFailure(SimDialerOperation::SaveProfile)) return *error;
  if (!IsProfileName(name)) return DialError::InvalidName;
  if (DialError error = CheckLinkProfile(profile); error != DialError::None) return error;
  profiles_[name] = profile;
  return DialError::None;
}

std::optional<LinkProfile> SimDialer::LoadProfile(const std::string& name) {
  Record("LoadProfile(" + name + ")");
  auto it = profiles_.find(name);
  if (it == profiles_.end()) return std::nullopt;
  LinkProfile profile = it->second;
  // The caller gets a copy without the password; StoredProfile still returns it.
  profile.password.clear();
  return profile;
}

DialError SimDialer::DeleteProfile(const std::string& name) {
  Record("DeleteProfile(" + name + ")");
  return profiles_.erase(name) ? DialError::None : DialError::NoSuchProfile;
}

DialError SimDialer::Dial(const std::string& profileName, LinkId& link) {
  Record("Dial(" + profileName + ")");
  if (auto error = TakeFailure(SimDialerOperation::Dial)) return *error;
  auto profile = profiles_.find(profileName);
  if (profile == profiles_.end()) return DialError::NoSuchProfile;
  std::set<std::string> usedNames;
  for (auto& [id, other] : connections_) {
    // Ended connections neither block a redial nor hold an interface name.
    if (IsEnded(Refresh(other))) continue;  // its link is gone
    // A live dial of the same profile blocks, even one still preparing.
    if (other.profileName == profileName) return DialError::AlreadyDialling;
    usedNames.insert(other.ifname);
  }

  Connection c;
  c.link = nextLink_++;
  c.profileName = profileName;
  if (!queued_.empty()) {
    c.script = std::move(queued_.front());
    queued_.pop_front();
  } else {
    c.script = defaultScript_;
  }
  // stable_sort keeps steps with equal times in their script order.
  std::stable_sort(c.script.steps.begin(), c.script.steps.end(),
                   [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
  c.startMs = scheduler_.TickMs();
  int unit = 0;
  while (usedNames.count("ppp" + std::to_string(unit))) ++unit;
  c.ifname = "ppp" + std::to_string(unit);
  c.clientIp = c.script.clientIp.empty() ? ClientAddressOfDial(dialCount_) : c.script.clientIp;
  // Counts every dial, including those with a scripted address, so later generated addresses
  // follow the total number of dials.
  ++dialCount_;
  // The record copies the stored profile, password included.
  dials_.push_back({c.link, c.profileName, profile->second, c.startMs});
  link = c.link;
  connections_.emplace(c.link, std::move(c));
  return DialError::None;
}

void SimDialer::BringUp(Connection& c, uint64_t atMs) {
  // Counting starts at the step's scripted time rather than when it was noticed, so a late read
  // still counts from the right moment.
  c.upSinceMs = atMs;
  if (observer_ && !c.linkShown) observer_->SimLinkUp(c.ifname, c.clientIp, c.script.serverIp);
  c.linkShown = true;
}

void SimDialer::TakeDown(Connection& c, uint64_t atMs) {
  if (c.upSinceMs) {
    // Multiplying before dividing keeps part-second time: 6000 B/s over 2500 ms adds 15000 to the
    // sent counter.
    uint64_t upMs = atMs - *c.upSinceMs;
    c.sentBase += c.script.sentBytesPerSecond * upMs / kMsPerSecond;
    c.receivedBase += c.script.receivedBytesPerSecond * upMs / kMsPerSecond;
    c.upSinceMs.reset();
  }
  if (observer_ && c.linkShown) observer_->SimLinkDown(c.ifname);
  c.linkShown = false;
}

LinkState SimDialer::Refresh(Connection& c) {
  uint64_t now = scheduler_.TickMs();
  const auto& steps = c.script.steps;
  // Stops at the first future step, or once the dial has ended, so steps after Failed or Ended
  // never apply.
  for (; c.nextStep < steps.size() && !IsEnded(c.state); ++c.nextStep) {
    const auto& step = steps[c.nextStep];
    uint64_t at = c.startMs + step.atMs;
    if (at > now) break;
    // A step repeating the current state causes no observer call.
    if (step.state == c.state) continue;
    if (IsUp(step.state))
      BringUp(c, at);
    else if (IsUp(c.state))
      TakeDown(c, at);
    c.state = step.state;
  }
  return c.state;
}

SimDialer::Connection* SimDialer::Find(LinkId link) {
  auto it = connections_.find(link);
  return it == connections_.end() ? nullptr : &it->second;
}

void SimDialer::DropLinks() {
  uint64_t now = scheduler_.TickMs();
  for (auto& [link, c] : connections_) {
    // Only links that are Up drop; dials still in progress continue with their scripts.
    if (!IsUp(Refresh(c))) continue;
    TakeDown(c, now);
    // Setting Ended stops Refresh, so the rest of the script is ignored.
    c.state = {LinkPhase::Ended};
  }
}

void SimDialer::SetTraffic(LinkId link, uint64_t sent, uint64_t received) {
  Connection* c = Find(link);
  if (!c || !IsUp(Refresh(*c))) return;
  c->sentBase = sent;
  c->receivedBase = received;
  // Growth restarts from the given values at the current time.
  c->upSinceMs = scheduler_.TickMs();
}

LinkState SimDialer::State(LinkId link) {
  // Readings of unknown links are counted too; they return a default LinkState.
  ++stateReadings_;
  Connection* c = Find(link);
  if (!c) return {};
  return Refresh(*c);
}

std::optional<LinkAddresses> SimDialer::Addresses(LinkId link) {
  Connection* c = Find(link);
  if (!c || !IsUp(Refresh(*c))) return std::nullopt;
  return LinkAddresses{c->clientIp, c->script.serverIp};
}

DialError SimDialer::HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) {
  Record("HangUp(" + std::to_string(link) + ")");
  // Taken out first, as the real dialer does: during the wait the link is no longer known.
  auto taken = connections_.extract(link);
  if (taken.empty()) return DialError::None;
  Connection& c = taken.mapped();
  // Applies any steps that were due first, so the traffic folded in by TakeDown runs up to now.
  Refresh(c);
  TakeDown(c, scheduler_.TickMs());
  if (keepTimersRunning) {
    // Polled as the real dialer polls pppd; the timers and posted work run between the polls.
    const int waitMs = static_cast<int>(std::max<int64_t>(wait.count(), 0));
    // Waits min(hangUpMs_, wait) in 50 ms slices: with hangUpMs_ 120 and a 1000 ms wait, the
    // slices are 50, 50, 20. Without keepTimersRunning there is no wait at all.
    for (int left = std::min(hangUpMs_, waitMs); left > 0; left -= kHangUpPollMs)
      scheduler_.WaitPumping(std::min(left, kHangUpPollMs));
  }
  return DialError::None;
}

std::optional<ActiveLink> SimDialer::FirstActiveLink() {
  // Returns the lowest LinkId that has not ended, following the map's order.
  for (auto& [link, c] : connections_) {
    if (IsEnded(Refresh(c))) continue;
    return ActiveLink{c.profileName, link};
  }
  return std::nullopt;
}

std::string SimDialer::CredentialsLocation(const std::string& name) {
  return "simulated phone book, entry " + name;
}

void SimDialer::ScriptServerLookup(const std::string& host, std::optional<std::string> address,
                                   uint64_t afterMs) {
  scriptedLookups_[host] = ScriptedLookup{std::move(address), afterMs, false};
}

void SimDialer::ScriptServerLookupHangs(const std::string& host) {
  scriptedLookups_[host] = ScriptedLookup{std::nullopt, 0, true};
}

void SimDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  // A dotted IPv4 address is answered with itself and is not added to the look-up list.
  if (IsDottedIpv4(server)) {
    scheduler_.Post([done = std::move(done), server] { done(server); });
    return;
  }
  lookups_.push_back(server);
  ScriptedLookup lookup;
  // An unscripted host keeps the default ScriptedLookup: no address and zero delay, so it is
  // answered at once with nothing.
  if (auto it = scriptedLookups_.find(server); it != scriptedLookups_.end()) lookup = it->second;
  // A hanging look-up drops `done`, so it is never called.
  if (lookup.hangs) return;
  if (lookup.afterMs == 0) {
    scheduler_.Post([done = std::move(done), address = lookup.address] { done(address); });
    return;
  }
  // A one-shot timer per look-up; kept (stopped) until the dialer goes, as small as it is.
  auto self = std::make_shared<Timer*>(nullptr);
  auto timer = scheduler_.CreateTimer("serverlookup", static_cast<int>(lookup.afterMs),
                                      [self, done = std::move(done), address = lookup.address] {
                                        (*self)->Stop();
                                        done(address);
                                      });
  *self = timer.get();
  timer->Start();
  lookupTimers_.push_back(std::move(timer));
}

std::optional<LinkTraffic> SimDialer::Traffic(LinkId link) {
  Connection* c = Find(link);
  // Traffic is the base plus rate times time up: at 48000 B/s received, 1500 ms adds 72000 to the
  // received base.
  if (!c || !IsUp(Refresh(*c)) || !c->upSinceMs) return std::nullopt;
  uint64_t elapsedMs = scheduler_.TickMs() - *c->upSinceMs;
  return LinkTraffic{c->sentBase + c->script.sentBytesPerSecond * elapsedMs / kMsPerSecond,
                     c->receivedBase + c->script.receivedBytesPerSecond * elapsedMs / kMsPerSecond};
}

}  // namespace tarvo
