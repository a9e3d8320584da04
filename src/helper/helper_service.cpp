/*
 * Implements the helper's bus object: each method it registers checks its arguments first, then
 * asks polkit, then acts on the machine's parts held by HelperMachine. The service keeps the
 * shared state that ties calls together: the live links by handle, the last states of links that
 * ended on their own, and the clients that own the lock and the name servers. FollowLinks polls
 * the dialer and opens or closes the lock's table as links come up or end. When a client leaves
 * the bus, ClientGone hangs up its links and releases what it held. ForgetIfUnused stops watching
 * a client once it holds nothing.
 */
#include "helper/helper_service.h"

#include <algorithm>
#include <iostream>

#include <sdbus-c++/sdbus-c++.h>

#include "helper/helper_arguments.h"
#include "net/dns_journal.h"
#include "net/lock_firewall.h"
#include "net/machine_restore.h"
#include "net/route_journal.h"
#include "net/route_steps.h"
#include "net/table_listings.h"
#include "platform/helper_client/helper_link_words.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_l2tp_system.h"
#include "platform/linux/netlink_net_tables.h"
#include "platform/linux/nft_firewall.h"
#include "platform/linux/resolver_dns_applier.h"
#include "session/session.h"

namespace tarvo::helper {
namespace {

// The wait handed to the dialer for each hang-up.
constexpr std::chrono::milliseconds kHangUpWait{1500};
// How many ended links' last states are kept for their clients to read.
constexpr std::size_t kEndedLinksKept = 16;

// Throwing sdbus::Error from a method handler makes sdbus-c++ send it as the error reply to the
// call being answered.
[[noreturn]] void Refuse(const char* error, const std::string& why) {
  throw sdbus::Error(error, why);
}

// An empty check means the arguments were accepted.
void RefuseIf(const ArgumentCheck& refused) {
  if (refused) Refuse(kErrorInvalidArgument, refused->Text());
}

// A link that is no more: ended, failed, or not known to the dialer.
bool IsOver(const tarvo::LinkState& state) {
  // Unknown counts as over because the dialer no longer tracks the link, so there is nothing left
  // to follow.
  return state.phase == LinkPhase::Ended || state.phase == LinkPhase::Failed ||
         state.phase == LinkPhase::Unknown;
}

// The LinkState reply's phase and failure words.
std::string PhaseWord(const tarvo::LinkState& state) {
  return std::string(LinkPhaseWord(state.phase));
}
std::string FailureWord(const tarvo::LinkState& state) {
  return std::string(DialErrorWord(state.failure));
}

}  // namespace

// The machine's parts the helper changes, each through the code the front ends used to run as
// root: the dial-up backend, the route steps and their journal, the lock's table, DNS.
class HelperMachine {
 public:
  // Members are built in the order the fields are declared, not the order of this list. ipHelper
  // needs net, journal needs settings, lock needs firewall, and l2tp needs dialer, and each of
  // those is declared earlier.
  HelperMachine()
      : settings(FileSettingsStore::DefaultMachineDir() / "helper-unused-user.conf",
                 FileSettingsStore::DefaultMachineDir() / FileSettingsStore::kMachineFileName),
        ipHelper(net),
        journal(settings),
        lock(firewall),
        dialer(DialerSettingsFrom(settings)),
        l2tp(settings, dialer.Settings().xl2tpd) {
    // Lets the journal end processes the dialer started. The lambda captures this, so the machine
    // has to stay where it is; it is held through a unique_ptr.
    journal.UseProcessEnder(
        [this](const StartedProcess& process) { return dialer.EndStartedProcess(process); });
    NewRouteSteps();
  }

  // Route steps that hold nothing yet (after a give-back, what the old ones held is gone).
  void NewRouteSteps() {
    // The old RouteSteps holds a reference to the old session, so it is destroyed before that
    // session is replaced.
    routes.reset();
    session = std::make_unique<Session>();
    routes = std::make_unique<RouteSteps>(ipHelper, *session);
    // From here on every route step is recorded, so a later give-back or a later run can undo it.
    routes->KeepJournal(&journal);
  }
  void JournalStartedProcesses() {
    // Moves each process the dialer started into the journal through the route steps, so a
    // give-back can end them.
    for (const StartedProcess& process : dialer.TakeStartedProcesses())
      routes->JournalStartedProcess(process);
  }
  MachineRestoreReport GiveBack() {
    // After the give-back the old route steps refer to changes that no longer exist, so fresh ones
    // replace them.
    MachineRestoreReport report =
        GiveMachineBack(MachineChanges{journal, *routes, settings, &firewall, &dns});
    NewRouteSteps();
    return report;
  }
  // The link of the IPv4 default route before the client set it aside, or of the current one.
  std::optional<std::string> LocalLink() {
    // When the default route was set aside for a tunnel, the link it used before is the answer.
    if (std::optional<std::string> device = routes->OriginalDefaultDevice()) return device;
    NetTables* tables = routes->Tables();
    if (!tables) return std::nullopt;
    // Otherwise the first IPv4 default route in the main table (254) that names a device is used.
    for (const MachineRoute& route : tables->ReadMachineRoutes().rows)
      if (route.family == 4 && route.table == 254 && route.IsDefault() && !route.device.empty())
        return route.device;
    return std::nullopt;
  }

  // Declaration order is construction order; see the constructor before reordering these.
  FileSettingsStore settings;
  NetlinkNetTables net;
  IpHelper ipHelper;
  std::unique_ptr<Session> session;
  RouteJournal journal;
  std::unique_ptr<RouteSteps> routes;
  NftFirewall firewall;
  LockFirewall lock;
  ResolverDnsApplier dns;
  PppdDialer dialer;
  LinuxL2tpSystem l2tp;
};

// machine_, object_ and clients_ are built in declaration order. The methods are registered only
// after all of them exist, so no call can arrive at a half-built service.
HelperService::HelperService(sdbus::IConnection& connection, PolkitAuthority& authority)
    : authority_(authority),
      machine_(std::make_unique<HelperMachine>()),
      object_(sdbus::createObject(connection, kObjectPath)),
      clients_(connection, [this](const std::string& client) { ClientGone(client); }) {
  RegisterMethods();
}

HelperService::~HelperService() = default;

void HelperService::RegisterMethods() {
  using Route = sdbus::Struct<std::string, std::string>;
  object_->registerMethod("Connect")
      .onInterface(kInterface)
      .withInputParamNames("server", "protocol", "user", "password", "all_traffic")
      .withOutputParamNames("handle")
      .implementedAs([this](const std::string& server, const std::string& protocol,
                            const std::string& user, const std::string& password, bool allTraffic) {
        return Connect(server, protocol, user, password, allTraffic);
      });
  object_->registerMethod("Disconnect")
      .onInterface(kInterface)
      .withInputParamNames("handle")
      .implementedAs([this](uint32_t handle) { Disconnect(handle); });
  // The seven outputs follow the order of LinkStateReply.
  object_->registerMethod("LinkState")
      .onInterface(kInterface)
      .withInputParamNames("handle")
      .withOutputParamNames("phase", "interface", "client_address", "server_address", "bytes_sent",
                            "bytes_received", "failure")
      .implementedAs([this](uint32_t handle) { return LinkState(handle); });
  object_->registerMethod("Lock")
      .onInterface(kInterface)
      .withInputParamNames("server", "service_hosts")
      .implementedAs([this](const std::string& server, const std::vector<std::string>& hosts) {
        Lock(server, hosts);
      });
  object_->registerMethod("Unlock").onInterface(kInterface).implementedAs([this] { Unlock(); });
  object_->registerMethod("AddGameRoutes")
      .onInterface(kInterface)
      .withInputParamNames("handle", "routes")
      .withOutputParamNames("added")
      .implementedAs([this](uint32_t handle, const std::vector<Route>& routes) {
        return AddGameRoutes(handle, routes);
      });
  object_->registerMethod("SetNameServers")
      .onInterface(kInterface)
      .withInputParamNames("servers")
      .implementedAs([this](const std::vector<std::string>& servers) { SetNameServers(servers); });
  object_->registerMethod("PrepareL2tp")
      .onInterface(kInterface)
      .withOutputParamNames("ready")
      .implementedAs([this] { return PrepareL2tp(); });
  object_->registerMethod("Restore")
      .onInterface(kInterface)
      .withOutputParamNames("report")
      .implementedAs([this] { return Restore(); });
  // Publishes the interface; every registerMethod call has to come before this one.
  object_->finishRegistration();
}

HelperService::Caller HelperService::Identify() {
  // The idle clock restarts on every call, including calls that are refused afterwards.
  lastCall_ = std::chrono::steady_clock::now();
  // Outside a method handler there is no message, so Identify is only meaningful while a call is
  // being answered.
  const sdbus::Message* call = object_->getCurrentlyProcessedMessage();
  if (!call) Refuse(kErrorNotAuthorized, "no caller");
  // The uid comes from the bus's credentials for the sender; uid 0 may later act on any client's
  // link, lock or name servers.
  return Caller{call->getSender(), call->getCredsUid()};
}

HelperService::Caller HelperService::Authorise(const char* action) {
  Caller caller = Identify();
  // polkit is asked about the sender's unique bus name.
  if (!authority_.Allows(caller.name, action))
    Refuse(kErrorNotAuthorized, std::string("not authorised for ") + action);
  return caller;
}

HelperService::Link& HelperService::OwnedLink(const Caller& caller, uint32_t handle) {
  auto link = links_.find(handle);
  if (link == links_.end()) Refuse(kErrorNoSuchLink, "no link " + std::to_string(handle));
  // Both conditions have to hold to refuse: root passes whatever the owner.
  if (link->second.owner != caller.name && caller.uid != 0)
    Refuse(kErrorNotOwner, "link " + std::to_string(handle) + " was started by another client");
  return link->second;
}

uint32_t HelperService::Connect(const std::string& server, const std::string& protocol,
                                const std::string& user, const std::string& password,
                                bool allTraffic) {
  // The arguments first: a malformed call is refused without asking polkit.
  RefuseIf(CheckConnect({server, protocol, user, password}));
  Caller caller = Authorise(kConnectAction);
  // Only one live link at a time. Records in ended_ do not count.
  if (!links_.empty()) Refuse(kErrorBusy, "a link is up or being dialled already");

  HelperMachine& m = *machine_;
  // The dereference relies on CheckConnect having refused any protocol that ParseProtocol does not
  // know.
  const bool l2tp = *ParseProtocol(protocol) == DialProtocol::L2tp;
  if (l2tp && !PrepareL2tpDial())
    Refuse(kErrorFailed, "this machine cannot dial L2TP (xl2tpd or pppd is missing)");
  LinkProfile profile =
      ClientLinkProfile(server, l2tp ? TunnelProtocol::L2tp : TunnelProtocol::Pptp, allTraffic);
  profile.userName = user;
  profile.password = password;
  // Each dial saves its profile under a new counter name: the first is "1", the second "2".
  const std::string profileName = std::to_string(++dials_);
  // With all traffic through the tunnel the default routes go out of the way of pppd's own;
  // pptp keeps its server reachable itself, xl2tpd does not: an L2TP link gets a route to its
  // server the way the machine sent it before.
  std::optional<MachineRoute> serverPath;
  // The path to the server is read before the default routes are set aside, while the machine's
  // own way to the server still exists.
  if (l2tp && allTraffic) serverPath = m.routes->PathTo(server);
  if (allTraffic) m.routes->SetDefaultRoutesAsideForTunnel();
  // True only when a path was found and the route was added; EndLink and ReleaseLock read it
  // later.
  const bool serverRoute = serverPath && m.routes->AddServerRoute(serverPath);
  LinkId link = 0;
  DialError result = m.dialer.SaveProfile(profileName, profile);
  if (result == DialError::None) result = m.dialer.Dial(profileName, link);
  // Processes are journalled even when the dial failed, so anything it started can still be ended.
  m.JournalStartedProcesses();
  if (result != DialError::None) {
    m.dialer.DeleteProfile(profileName);
    // The server route stays when a lock is set, because the lock relies on it too.
    if (serverRoute && !lockOwner_) m.routes->DeleteServerRoute();
    if (allTraffic) m.routes->BringDefaultRoutesBackFromTunnel();
    Refuse(kErrorFailed, "the dial did not start: " + m.dialer.DescribeFailure(result));
  }
  // The dialer's link id becomes the handle clients use in later calls.
  const auto handle = static_cast<uint32_t>(link);
  // up starts false; FollowLinks sets it once the dialer reports the link Up.
  links_[handle] = Link{caller.name, allTraffic, false, serverRoute};
  // If the client leaves the bus, ClientGone hangs this link up.
  clients_.Watch(caller.name);
  std::cerr << "tarvo-helper: " << caller.name << " (uid " << caller.uid << ") dials " << server
            << " over " << protocol << ", link " << handle << "\n";
  return handle;
}

bool HelperService::PrepareL2tp() {
  Authorise(kConnectAction);
  return PrepareL2tpDial();
}

bool HelperService::PrepareL2tpDial() {
  // The per-machine value that lets L2TP run without IPsec, and the daemon's programs: the
  // helper's own settings, whatever the caller holds.
  LinuxL2tpSystem& l2tp = machine_->l2tp;
  try {
    // If the parameters cannot be opened, L2TP is reported as unavailable.
    if (!l2tp.OpenRasManParameters()) return false;
    // The value is written only when it is not 1 already.
    if (l2tp.ReadProhibitIpSec() != 1) l2tp.WriteProhibitIpSec(1);
    l2tp.CloseRasManParameters();
  } catch (const std::exception& error) {
    // The parameters are closed on the error path too, then the failure becomes false.
    l2tp.CloseRasManParameters();
    std::cerr << "tarvo-helper: the L2TP preparation: " << error.what() << "\n";
    return false;
  }
  // Only a daemon start that Failed makes the machine not ready.
  return l2tp.EnsureL2tpDaemonRunning() != L2tpDaemonStart::Failed;
}

void HelperService::Disconnect(uint32_t handle) {
  Caller caller = Authorise(kConnectAction);
  // A handle that ended on its own and has no live link: hanging it up only drops its record.
  if (auto ended = ended_.find(handle); ended != ended_.end() && !links_.count(handle)) {
    if (ended->second.owner != caller.name && caller.uid != 0)
      Refuse(kErrorNotOwner, "link " + std::to_string(handle) + " was started by another client");
    ended_.erase(ended);  // hung up already
    return;
  }
  // Called only for its refusals when the handle is unknown or belongs to another client.
  OwnedLink(caller, handle);
  HangUp(handle);
}

HelperService::LinkStateReply HelperService::LinkState(uint32_t handle) {
  // Reading the state changes nothing, and the front ends read it every second: no polkit
  // question (which would ask the authority each time), only the client that dialled (or root)
  // reads it.
  Caller caller = Identify();
  if (auto ended = ended_.find(handle); ended != ended_.end() && !links_.count(handle)) {
    if (ended->second.owner != caller.name && caller.uid != 0)
      Refuse(kErrorNotOwner, "link " + std::to_string(handle) + " was started by another client");
    const tarvo::LinkState& state = ended->second.state;
    // An ended link has no interface, addresses or traffic left to read, so those fields are empty
    // or zero.
    return {PhaseWord(state), "", "", "", 0, 0, FailureWord(state)};
  }
  OwnedLink(caller, handle);
  PppdDialer& dialer = machine_->dialer;
  const tarvo::LinkState state = dialer.State(handle);
  // Missing addresses or traffic read as empty strings and zero counts.
  const LinkAddresses addresses = dialer.Addresses(handle).value_or(LinkAddresses{});
  const LinkTraffic traffic = dialer.Traffic(handle).value_or(LinkTraffic{});
  return {PhaseWord(state), dialer.LinkName(handle), addresses.local,   addresses.remote,
          traffic.sent,     traffic.received,        FailureWord(state)};
}

void HelperService::Lock(const std::string& server, const std::vector<std::string>& serviceHosts) {
  RefuseIf(CheckLock(server, serviceHosts));
  Caller caller = Authorise(kChangeNetworkAction);
  // The owner, or root, may call Lock again, for example to change the list of service hosts.
  if (lockOwner_ && *lockOwner_ != caller.name && caller.uid != 0)
    Refuse(kErrorNotOwner, "the lock was set by another client");
  HelperMachine& m = *machine_;
  // The server comes first, then the service hosts: a server plus two hosts gives three entries.
  std::vector<std::string> allowed{server};
  allowed.insert(allowed.end(), serviceHosts.begin(), serviceHosts.end());
  // The table first, so that nothing leaves by the way the routes are about to change.
  FirewallResult table = m.lock.Engage(allowed);
  if (!table.ok) Refuse(kErrorFailed, "the lock's firewall table: " + table.error);
  // Routes change only on the first Lock; a repeat call replaces the table's allowed list and
  // nothing else.
  if (!lockOwner_) {
    // Read before the default routes are deleted, while the route to the server can still be
    // found.
    std::optional<MachineRoute> path = m.routes->PathTo(server);
    m.routes->DeleteDefaultRoutes();
    m.routes->AddServerRoute(path);
  }
  lockOwner_ = caller.name;
  clients_.Watch(caller.name);
}

void HelperService::Unlock() {
  Caller caller = Authorise(kChangeNetworkAction);
  // Unlocking when nothing is locked does nothing, and it is not an error.
  if (!lockOwner_) return;
  if (*lockOwner_ != caller.name && caller.uid != 0)
    Refuse(kErrorNotOwner, "the lock was set by another client");
  ReleaseLock();
}

// Requires lockOwner_ to be set; it is read at the end.
void HelperService::ReleaseLock() {
  HelperMachine& m = *machine_;
  m.routes->RestoreDefaultRoutes();
  // An L2TP link carrying all traffic still needs the server route.
  const bool linkNeedsServerRoute = std::any_of(
      links_.begin(), links_.end(), [](const auto& link) { return link.second.serverRoute; });
  if (!linkNeedsServerRoute) m.routes->DeleteServerRoute();
  m.lock.Release();
  // Copied before the reset, because ForgetIfUnused checks lockOwner_.
  std::string owner = *lockOwner_;
  lockOwner_.reset();
  ForgetIfUnused(owner);
}

uint32_t HelperService::AddGameRoutes(
    uint32_t handle, const std::vector<sdbus::Struct<std::string, std::string>>& routes) {
  std::vector<std::pair<std::string, std::string>> entries;
  // At most kMaxGameRoutes + 1 entries are copied, which is enough for CheckGameRoutes to refuse a
  // list that is too long. With 50000 routes, 20001 are copied and the call is refused.
  entries.reserve(std::min(routes.size(), kMaxGameRoutes + 1));
  for (const auto& route : routes) {
    entries.emplace_back(route.get<0>(), route.get<1>());
    if (entries.size() > kMaxGameRoutes) break;
  }
  RefuseIf(CheckGameRoutes(entries));
  Caller caller = Authorise(kChangeNetworkAction);
  Link& link = OwnedLink(caller, handle);
  // A link counts as up only after FollowLinks has seen it Up; until then it has no tunnel to
  // route through.
  if (!link.up) Refuse(kErrorNoSuchLink, "link " + std::to_string(handle) + " is not up");
  HelperMachine& m = *machine_;
  std::optional<LinkAddresses> addresses = m.dialer.Addresses(handle);
  if (!addresses) Refuse(kErrorNoSuchLink, "link " + std::to_string(handle) + " has no address");
  // The new list replaces the previous game routes instead of adding to them. Each entry is paired
  // with the link's local address.
  m.routes->gameRoutes.clear();
  for (const auto& [destination, mask] : entries)
    m.routes->gameRoutes.push_back({destination, mask, addresses->local});
  m.routes->AddGameRoutes();
  // The reply is the number of entries accepted, not proof that each route went in.
  return static_cast<uint32_t>(entries.size());
}

void HelperService::SetNameServers(const std::vector<std::string>& servers) {
  RefuseIf(CheckNameServers(servers));
  Caller caller = Authorise(kChangeNetworkAction);
  if (nameServersOwner_ && *nameServersOwner_ != caller.name && caller.uid != 0)
    Refuse(kErrorNotOwner, "the name servers were set by another client");
  HelperMachine& m = *machine_;
  // The name servers go on the link of the default route, or on the link it had before it was set
  // aside for a tunnel.
  std::optional<std::string> link = m.LocalLink();
  if (!link) Refuse(kErrorFailed, "no link carries the machine's default route");
  DnsChangeOutcome outcome = DnsJournal(m.dns, m.settings).Set(*link, servers);
  if (outcome.result != DnsApplyResult::Applied)
    Refuse(kErrorFailed, "the name servers of " + *link + " could not be set");
  // The change lasts while its client does: an empty list gave the link back what it had.
  std::optional<std::string> previous = nameServersOwner_;
  // An empty list ends the ownership, so no client holds the name servers any more.
  if (servers.empty()) {
    nameServersOwner_.reset();
  } else {
    nameServersOwner_ = caller.name;
    clients_.Watch(caller.name);
  }
  // The old owner stops being watched if ownership changed, unless it still holds something else.
  if (previous && previous != nameServersOwner_) ForgetIfUnused(*previous);
}

std::string HelperService::Restore() {
  Caller caller = Authorise(kChangeNetworkAction);
  // Restore is refused when another client's link is up or another client set the lock; root may
  // always restore.
  for (const auto& [handle, link] : links_)
    if (link.owner != caller.name && caller.uid != 0)
      Refuse(kErrorNotOwner, "another client's link is up");
  if (lockOwner_ && *lockOwner_ != caller.name && caller.uid != 0)
    Refuse(kErrorNotOwner, "the lock was set by another client");
  return HangUpAndGiveBack();
}

std::string HelperService::HangUpAndGiveBack() {
  while (!links_.empty()) HangUp(links_.begin()->first);
  if (lockOwner_) ReleaseLock();
  if (nameServersOwner_) {
    std::string owner = *nameServersOwner_;
    nameServersOwner_.reset();
    ForgetIfUnused(owner);
  }
  return GiveEverythingBack();
}

void HelperService::HangUp(uint32_t handle) {
  // The dialer is asked to hang up first; EndLink then undoes what the link needed.
  machine_->dialer.HangUp(handle, kHangUpWait, false);
  EndLink(handle);
}

void HelperService::EndLink(uint32_t handle) {
  auto found = links_.find(handle);
  // Unknown handles are ignored, so calling this twice for one link is harmless.
  if (found == links_.end()) return;
  // The link is copied before erase, since its fields are still needed afterwards.
  Link link = found->second;
  links_.erase(found);
  HelperMachine& m = *machine_;
  m.routes->DeleteGameRoutes();
  // The lock's tunnel state is closed when the tunnel was opened, or when all traffic was meant to
  // go through it.
  if (link.up || link.allTraffic) m.lock.TunnelDown();
  // The server route stays while the lock, which keeps one too, holds.
  if (link.serverRoute && !lockOwner_) m.routes->DeleteServerRoute();
  if (link.allTraffic) m.routes->BringDefaultRoutesBackFromTunnel();
  m.JournalStartedProcesses();
  // The owner stops being watched if this was the last thing it held.
  ForgetIfUnused(link.owner);
}

std::string HelperService::GiveEverythingBack() {
  MachineRestoreReport report = machine_->GiveBack();
  // An empty report gives a short line instead of a row of zeros.
  if (report.Nothing()) return "nothing to give back";
  std::string text = "routes removed " + std::to_string(report.routes.routesRemoved) +
                     ", put back " + std::to_string(report.routes.routesPutBack) +
                     ", processes ended " + std::to_string(report.routes.processesEnded) +
                     (report.firewallRemoved ? ", firewall table removed" : "") +
                     ", name servers put back " + std::to_string(report.dns.restored);
  // A give-back that did not finish is flagged in the text; the rest stays in the journal for a
  // later try.
  if (!report.Complete()) text += " (incomplete: the journal keeps the rest)";
  return text;
}

std::string HelperService::GiveBackLeftovers() {
  return "left by a previous run: " + GiveEverythingBack();
}

void HelperService::FollowLinks() {
  HelperMachine& m = *machine_;
  // Processes the dialer started since the last pass go into the journal first.
  m.JournalStartedProcesses();
  std::vector<uint32_t> ended;
  for (auto& [handle, link] : links_) {
    const tarvo::LinkState state = m.dialer.State(handle);
    // The tunnel is opened in the lock's table once, on the first pass that sees the link Up.
    if (state.phase == LinkPhase::Up && !link.up) {
      link.up = true;
      FirewallResult opened = m.lock.TunnelUp(m.dialer.LinkName(handle), link.allTraffic);
      if (!opened.ok) std::cerr << "tarvo-helper: the tunnel's firewall: " << opened.error << "\n";
    } else if (IsOver(state)) {
      std::cerr << "tarvo-helper: link " << handle << " ended: "
                << (state.phase == LinkPhase::Failed ? m.dialer.DescribeFailure(state.failure)
                                                     : PhaseWord(state))
                << "\n";
      // Handles are collected here and hung up after the loop, because HangUp erases from links_
      // during the iteration.
      ended.push_back(handle);
      // The last state is kept so the owner's LinkState can still read why the link ended.
      ended_[handle] = EndedLink{link.owner, state};
      if (ended_.size() > kEndedLinksKept) ended_.erase(ended_.begin());
    }
  }
  // Each ended link goes through HangUp, which also undoes its routes and firewall changes.
  for (uint32_t handle : ended) HangUp(handle);
}

bool HelperService::IdleFor(std::chrono::steady_clock::duration idle) const {
  // The helper is idle only with no link, no lock, no name-server owner, and no call for at least
  // `idle`.
  return links_.empty() && !lockOwner_ && !nameServersOwner_ &&
         std::chrono::steady_clock::now() - lastCall_ >= idle;
}

void HelperService::ClientGone(const std::string& client) {
  std::cerr << "tarvo-helper: " << client << " left the bus; hanging up and giving back\n";
  std::vector<uint32_t> theirs;
  for (const auto& [handle, link] : links_)
    if (link.owner == client) theirs.push_back(handle);
  for (uint32_t handle : theirs) HangUp(handle);
  // The leaving client's ended-link records are dropped, since nobody else may read them.
  std::erase_if(ended_, [&](const auto& ended) { return ended.second.owner == client; });
  if (lockOwner_ == client) ReleaseLock();
  if (nameServersOwner_ == client) {
    nameServersOwner_.reset();
    // The name servers are put back straight away. Then, if no links, lock or name-server owner
    // remain, the journal gives back anything it still holds.
    DnsRestoreReport dns = RestoreDns(machine_->dns, machine_->settings);
    if (!dns.Clean()) std::cerr << "tarvo-helper: name servers not all put back\n";
  }
  // With nobody else holding anything, the journal gives back whatever is left.
  if (links_.empty() && !lockOwner_ && !nameServersOwner_)
    std::cerr << "tarvo-helper: " << GiveEverythingBack() << "\n";
}

void HelperService::ForgetIfUnused(const std::string& client) {
  // A client stays watched while it owns the lock, the name servers or any live link.
  if (lockOwner_ == client || nameServersOwner_ == client) return;
  for (const auto& [handle, link] : links_)
    if (link.owner == client) return;
  clients_.Forget(client);
}

}  // namespace tarvo::helper
