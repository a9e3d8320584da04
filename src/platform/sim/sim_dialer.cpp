#include "platform/sim/sim_dialer.h"

#include <algorithm>
#include <set>

#include "platform/dial_entry_checks.h"
#include "platform/scheduler.h"
#include "util/address_checks.h"

namespace tarvo {

namespace {

constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kReachServerMs = 500;
constexpr unsigned kClientAddressCount = 250;
constexpr int kHangUpPollMs = 50;

bool IsEnded(int state) {
  return state == kRasDisconnected || IsDialError(state);
}

std::string ClientAddressOfDial(unsigned dialCount) {
  return "10.8.0." + std::to_string(2 + dialCount % kClientAddressCount);
}

}  // namespace

SimDialScript SimDialScript::ConnectsAfter(uint64_t ms) {
  SimDialScript script;
  script.steps = {{ms / 6, kRasConnectDevice}, {ms / 2, kRasAuthenticate}, {ms, kRasConnected}};
  return script;
}

SimDialScript SimDialScript::FailsWith(int error, uint64_t ms) {
  SimDialScript script;
  script.steps = {{std::min(kReachServerMs, ms / 2), kRasConnectDevice}, {ms, error}};
  return script;
}

SimDialScript SimDialScript::NeverAnswers() {
  SimDialScript script;
  script.steps = {{kReachServerMs, kRasConnectDevice}};
  return script;
}

SimDialer::SimDialer(Scheduler& scheduler) : scheduler_(scheduler) {}

std::optional<int> SimDialer::TakeFailure(SimDialerOperation operation) {
  auto it = failures_.find(operation);
  if (it == failures_.end()) return std::nullopt;
  int error = it->second;
  failures_.erase(it);
  return error;
}

std::vector<std::string> SimDialer::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

std::optional<EntryProperties> SimDialer::StoredEntry(const std::string& entryName) const {
  auto it = entries_.find(entryName);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::vector<RasHandle> SimDialer::ActiveHandles() {
  std::vector<RasHandle> handles;
  for (auto& [handle, c] : connections_)
    if (!IsEnded(Refresh(c))) handles.push_back(handle);
  return handles;
}

int SimDialer::PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) {
  Record("PutAllEntryProps(" + entryName + ")");
  if (auto error = TakeFailure(SimDialerOperation::PutAllEntryProps)) return *error;
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  if (int error = CheckEntryProperties(entry)) return error;
  EntryProperties stored = entry;
  stored.UserName.clear();
  stored.Password.clear();
  auto old = entries_.find(entryName);
  if (old != entries_.end()) {
    stored.UserName = old->second.UserName;
    stored.Password = old->second.Password;
  }
  stored.PhoneCanonical = stored.LocalPhoneNumber;
  entries_[entryName] = stored;
  return kRasSuccess;
}

int SimDialer::PutDialProps(const std::string& entryName, const EntryProperties& entry) {
  Record("PutDialProps(" + entryName + ")");
  if (auto error = TakeFailure(SimDialerOperation::PutDialProps)) return *error;
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  auto it = entries_.find(entryName);
  if (it == entries_.end()) return kErrorCannotFindPhonebookEntry;
  if (int error = CheckCredentials(entry.UserName, entry.Password)) return error;
  it->second.UserName = entry.UserName;
  it->second.Password = entry.Password;
  return kRasSuccess;
}

int SimDialer::GetDialParams(const std::string& entryName, DialParams& params) {
  Record("GetDialParams(" + entryName + ")");
  if (auto error = TakeFailure(SimDialerOperation::GetDialParams)) return *error;
  auto it = entries_.find(entryName);
  if (it == entries_.end()) return kErrorCannotFindPhonebookEntry;
  params.EntryName = entryName;
  params.UserName = it->second.UserName;
  return kRasSuccess;
}

int SimDialer::GetEntryProperties(const std::string& entryName, EntryProperties& entry) {
  Record("GetEntryProperties(" + entryName + ")");
  auto it = entries_.find(entryName);
  if (it == entries_.end()) return kErrorCannotFindPhonebookEntry;
  entry = it->second;
  entry.Password.clear();
  return kRasSuccess;
}

int SimDialer::ValidateName(const std::string& entryName) {
  Record("ValidateName(" + entryName + ")");
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  return entries_.count(entryName) ? kErrorAlreadyExists : kRasSuccess;
}

int SimDialer::DeletePhonebook(const std::string& entryName) {
  Record("DeletePhonebook(" + entryName + ")");
  return entries_.erase(entryName) ? kRasSuccess : kErrorCannotFindPhonebookEntry;
}

int SimDialer::ConnectEx(const DialParams& params, RasHandle& ConnHandle) {
  Record("ConnectEx(" + params.EntryName + ")");
  if (auto error = TakeFailure(SimDialerOperation::ConnectEx)) return *error;
  auto entry = entries_.find(params.EntryName);
  if (entry == entries_.end()) return kErrorCannotFindPhonebookEntry;
  std::set<std::string> usedNames;
  for (auto& [handle, other] : connections_) {
    if (IsEnded(Refresh(other))) continue;  // its link is gone
    if (other.entryName == params.EntryName) return kErrorDialAlreadyInProgress;
    usedNames.insert(other.ifname);
  }

  Connection c;
  c.handle = nextHandle_++;
  c.entryName = params.EntryName;
  if (!queued_.empty()) {
    c.script = std::move(queued_.front());
    queued_.pop_front();
  } else {
    c.script = defaultScript_;
  }
  std::stable_sort(c.script.steps.begin(), c.script.steps.end(),
                   [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
  c.startMs = scheduler_.TickMs();
  int unit = 0;
  while (usedNames.count("ppp" + std::to_string(unit))) ++unit;
  c.ifname = "ppp" + std::to_string(unit);
  c.clientIp = c.script.clientIp.empty() ? ClientAddressOfDial(dialCount_) : c.script.clientIp;
  ++dialCount_;

  dials_.push_back({c.handle, c.entryName, entry->second, c.startMs});
  ConnHandle = c.handle;
  FollowConnection(c.handle);
  connections_.emplace(c.handle, std::move(c));
  return kRasSuccess;
}

void SimDialer::BringUp(Connection& c, uint64_t atMs) {
  c.upSinceMs = atMs;
  if (observer_ && !c.linkShown) observer_->SimLinkUp(c.ifname, c.clientIp, c.script.serverIp);
  c.linkShown = true;
}

void SimDialer::TakeDown(Connection& c, uint64_t atMs) {
  if (c.upSinceMs) {
    uint64_t upMs = atMs - *c.upSinceMs;
    c.sentBase += c.script.sentBytesPerSecond * upMs / kMsPerSecond;
    c.receivedBase += c.script.receivedBytesPerSecond * upMs / kMsPerSecond;
    c.upSinceMs.reset();
  }
  if (observer_ && c.linkShown) observer_->SimLinkDown(c.ifname);
  c.linkShown = false;
}

int SimDialer::Refresh(Connection& c) {
  uint64_t now = scheduler_.TickMs();
  const auto& steps = c.script.steps;
  for (; c.nextStep < steps.size() && !IsEnded(c.state); ++c.nextStep) {
    const auto& step = steps[c.nextStep];
    uint64_t at = c.startMs + step.atMs;
    if (at > now) break;
    if (step.state == c.state) continue;
    if (step.state == kRasConnected)
      BringUp(c, at);
    else if (c.state == kRasConnected)
      TakeDown(c, at);
    c.state = step.state;
  }
  return c.state;
}

SimDialer::Connection* SimDialer::Find(RasHandle handle) {
  auto it = connections_.find(handle);
  return it == connections_.end() ? nullptr : &it->second;
}

void SimDialer::DropLinks() {
  uint64_t now = scheduler_.TickMs();
  for (auto& [handle, c] : connections_) {
    if (Refresh(c) != kRasConnected) continue;
    TakeDown(c, now);
    c.state = kRasDisconnected;
  }
}

void SimDialer::SetTraffic(RasHandle handle, uint64_t sent, uint64_t received) {
  Connection* c = Find(handle);
  if (!c || Refresh(*c) != kRasConnected) return;
  c->sentBase = sent;
  c->receivedBase = received;
  c->upSinceMs = scheduler_.TickMs();
}

std::optional<int> SimDialer::RefreshState(RasHandle handle) {
  ++stateReadings_;
  Connection* c = Find(handle);
  if (!c) return std::nullopt;
  return Refresh(*c);
}

std::string SimDialer::StatusStr(int error) {
  return RasErrorText(error);
}

int SimDialer::GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) {
  Connection* c = Find(ConnHandle);
  if (!c) return kRasNoState;
  if (Refresh(*c) != kRasConnected) return kErrorProjectionNotComplete;
  info.ClientIP = c->clientIp;
  info.ServerIP = c->script.serverIp;
  return kRasSuccess;
}

int SimDialer::DisconnectEx(RasHandle ConnHandle, int, int WaitMs, bool Events) {
  Record("DisconnectEx(" + std::to_string(ConnHandle) + ")");
  // Taken out first, as the real dialer does: during the wait the handle is no longer known.
  auto taken = connections_.extract(ConnHandle);
  if (taken.empty()) return kRasSuccess;
  Connection& c = taken.mapped();
  Refresh(c);
  TakeDown(c, scheduler_.TickMs());
  if (Events) {
    // Polled as the real dialer polls pppd; the timers and posted work run between the polls.
    for (int left = std::min(hangUpMs_, std::max(WaitMs, 0)); left > 0; left -= kHangUpPollMs)
      scheduler_.WaitPumping(std::min(left, kHangUpPollMs));
  }
  return kRasSuccess;
}

int SimDialer::GetConnection(ActiveConnection& connection) {
  connection = ActiveConnection{};
  for (auto& [handle, c] : connections_) {
    if (IsEnded(Refresh(c))) continue;
    connection.CurConnName = c.entryName;
    connection.CurRasConn = handle;
    break;
  }
  return kRasSuccess;
}

std::string SimDialer::CredentialsLocation(const std::string& entryName) {
  return "simulated phone book, entry " + entryName;
}

void SimDialer::ScriptServerLookup(const std::string& host, std::optional<std::string> address,
                                   uint64_t afterMs) {
  scriptedLookups_[host] = ScriptedLookup{std::move(address), afterMs, false};
}

void SimDialer::ScriptServerLookupHangs(const std::string& host) {
  scriptedLookups_[host] = ScriptedLookup{std::nullopt, 0, true};
}

void SimDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  if (IsDottedIpv4(server)) {
    scheduler_.Post([done = std::move(done), server] { done(server); });
    return;
  }
  lookups_.push_back(server);
  ScriptedLookup lookup;
  if (auto it = scriptedLookups_.find(server); it != scriptedLookups_.end()) lookup = it->second;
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

bool SimDialer::ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) {
  Connection* c = Find(handle);
  if (!c || Refresh(*c) != kRasConnected || !c->upSinceMs) return false;
  uint64_t elapsedMs = scheduler_.TickMs() - *c->upSinceMs;
  sent = c->sentBase + c->script.sentBytesPerSecond * elapsedMs / kMsPerSecond;
  received = c->receivedBase + c->script.receivedBytesPerSecond * elapsedMs / kMsPerSecond;
  return true;
}

}  // namespace tarvo
