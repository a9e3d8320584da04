/*
 * Makes and undoes the client's routing-table changes through the bound NetTables, journalling
 * each change before it is made whenever a journal is set. Additions go through AddRoutes, which
 * drops routes the table already holds and keeps only what the table accepted in an Added (game_,
 * bypass_ or server_), so that DeleteAdded later removes exactly those routes. Default routes are
 * deleted into one of two Deleted lists, lock_deleted_ or tunnel_aside_, whose index-aligned route
 * and entry vectors PutBack walks to restore them. PathTo and OriginalDefaultDevice read those
 * lists, so their fallbacks only work after a delete has run. The free functions at the end guard
 * the steps with session change flags.
 */
#include "net/route_steps.h"

#include <algorithm>

#include "net/address_text.h"
#include "net/route_journal.h"
#include "util/ignoring_errors.h"

namespace tarvo {

namespace {

// Kernel values of the routes the client makes.
constexpr uint32_t kMainTable = 254;
constexpr uint32_t kProtoStatic = 4;  // made by an administrator's program
constexpr uint32_t kScopeLink = 253;
constexpr uint32_t kTypeUnicast = 1;

// Compares with MachineRoute's operator==, so a route counts as present only when a row equals it
// as a whole, not merely on the same destination.
bool Holds(const std::vector<MachineRoute>& table, const MachineRoute& route) {
  return std::find(table.begin(), table.end(), route) != table.end();
}

std::optional<int> PrefixOfDottedMask(const std::string& mask) {
  return PrefixOfMask(TextToIp(mask));
}

}  // namespace

// Every slot starts empty; AddGameRoutes treats a slot with an empty destination as free and skips
// it.
RouteSteps::RouteSteps(IpHelper& helper, Session& session) : helper_(helper), session_(session) {
  gameRoutes.resize(kRouteListCapacity);
}

void RouteSteps::JournalStartedProcess(const StartedProcess& process) {
  if (journal_) journal_->ProcessStarted(process);
}

// Binding is attempted on each call, and each step that gets null returns without doing anything.
NetTables* RouteSteps::Tables() {
  return helper_.BindIpHelper() ? &helper_.Tables() : nullptr;
}

// Reads the adapter list afresh on every call; an adapter whose registry name yields no interface
// name also gives empty.
std::string RouteSteps::InterfaceName(uint32_t index) {
  NetTables* tables = Tables();
  if (!tables) return {};
  for (const AdapterRow& adapter : tables->ReadAdapters().rows)
    if (adapter.index == index) return InterfaceNameOfRegistryName(adapter.name).value_or("");
  return {};
}

// Looks in lock_deleted_ before tunnel_aside_, so while both hold routes the lock's IPv4 default
// device wins; a route with no device is passed over.
std::optional<std::string> RouteSteps::OriginalDefaultDevice() const {
  for (const Deleted* deleted : {&lock_deleted_, &tunnel_aside_})
    for (const MachineRoute& route : deleted->routes)
      if (route.family == 4 && route.IsDefault() && !route.device.empty()) return route.device;
  return std::nullopt;
}

// Several rows can carry the same address; the first one whose index names an interface is used,
// and later rows are tried only when a name lookup comes back empty.
std::optional<std::string> RouteSteps::InterfaceHoldingAddress(const std::string& address) {
  NetTables* tables = Tables();
  if (!tables || !IsDottedIpv4(address)) return std::nullopt;
  for (const IpAddressRow& row : tables->ReadAddressTable().rows)
    if (DottedText(row.address) == address) {
      std::string name = InterfaceName(row.index);
      if (!name.empty()) return name;
    }
  return std::nullopt;
}

RouteSteps::Added RouteSteps::AddRoutes(std::vector<MachineRoute> routes) {
  Added added;
  NetTables* tables = Tables();
  if (!tables) return added;
  // The table is read once, before any add, so only duplicates against the routes present at that
  // moment are removed.
  std::vector<MachineRoute> table = tables->ReadMachineRoutes().rows;
  // A route the table already holds is the machine's, not ours.
  routes.erase(std::remove_if(routes.begin(), routes.end(),
                              [&](const MachineRoute& r) { return Holds(table, r); }),
               routes.end());
  // Nothing left to add means no journal entry is written at all, and the returned Added has an
  // empty entry.
  if (routes.empty()) return added;
  if (journal_) {
    added.entry = journal_->RoutesAdding(routes);
    if (added.entry.empty()) return added;  // not journalled: not made
  }
  // Results are index-aligned with routes and 0 means success. Example: routes [A, B, C] with
  // results [0, 5, 0] leave added.routes as [A, C], and KeepRoutes narrows the journal entry to
  // those two.
  const std::vector<int> results = tables->AddMachineRoutes(routes);
  for (std::size_t i = 0; i < routes.size() && i < results.size(); ++i)
    if (results[i] == 0) added.routes.push_back(routes[i]);
  if (journal_) journal_->KeepRoutes(added.entry, added.routes);
  // An entry that names no route is dropped here, so an empty entry always means there is nothing
  // left to undo.
  if (added.routes.empty()) added.entry.clear();
  return added;
}

void RouteSteps::DeleteAdded(Added& added) {
  NetTables* tables = Tables();
  if (!tables || added.routes.empty()) return;
  std::vector<MachineRoute> table = tables->ReadMachineRoutes().rows;
  std::vector<MachineRoute> left;
  for (const MachineRoute& route : added.routes)
    if (Holds(table, route) && tables->DeleteMachineRoute(route) != 0) left.push_back(route);
  if (journal_) journal_->KeepRoutes(added.entry, left);
  added.routes = std::move(left);
  if (added.routes.empty()) added.entry.clear();
}

// --- Game routes ---

std::vector<RouteSteps::SkippedEntry> RouteSteps::AddGameRoutes() {
  std::vector<SkippedEntry> skipped;
  // Slot 0's gateway locates the VPN interface for the whole set, so an empty slot 0 or an
  // interface that cannot be found skips every entry without reporting it.
  if (gameRoutes.empty() || gameRoutes[0].destination.empty()) return skipped;
  std::optional<std::string> device = InterfaceHoldingAddress(gameRoutes[0].gateway);
  if (!device) return skipped;
  std::vector<MachineRoute> routes;
  for (const GameRoute& entry : gameRoutes) {
    if (entry.destination.empty()) continue;
    RouteEntryFault fault = CheckRouteEntry(entry.destination, entry.mask);
    if (fault != RouteEntryFault::None) {
      skipped.push_back({entry.destination + "|" + entry.mask, fault});
      continue;
    }
    MachineRoute route;
    route.destination = entry.destination;
    // A mask that CheckRouteEntry accepted but whose prefix cannot be derived falls back to a host
    // route of prefix 32.
    route.prefix = PrefixOfDottedMask(entry.mask).value_or(32);
    route.device = *device;
    route.protocol = kProtoStatic;
    route.scope = kScopeLink;
    route.type = kTypeUnicast;
    // Two entries that produce an equal route (for example the same range written twice) are added
    // only once.
    if (std::none_of(routes.begin(), routes.end(),
                     [&](const MachineRoute& r) { return r == route; }))
      routes.push_back(route);
  }
  Added added = AddRoutes(routes);
  game_.routes.insert(game_.routes.end(), added.routes.begin(), added.routes.end());
  // A second call adds to game_ instead of replacing it. The earlier entry is rewritten to name
  // the whole set and the new entry is forgotten, so one journal entry always covers every game
  // route.
  if (game_.entry.empty()) {
    game_.entry = added.entry;
  } else if (!added.entry.empty() && journal_) {  // one entry for the whole set
    journal_->KeepRoutes(game_.entry, game_.routes);
    journal_->Forget(added.entry);
  }
  return skipped;
}

void RouteSteps::DeleteGameRoutes() {
  DeleteAdded(game_);
}

// --- Bypass route ---

bool RouteSteps::AddBypassRoute() {
  // The address is checked before any table is read, so a bad bypass address changes nothing and
  // bypass_ keeps its earlier contents.
  if (!IsUnicastIpv4(session_.service.bypassAddress)) return false;
  std::optional<MachineRoute> path = PathTo(session_.service.bypassAddress);
  if (!path) return false;
  Added added = AddRoutes({*path});
  if (added.routes.empty()) return false;
  bypass_ = std::move(added);
  return true;
}

void RouteSteps::DeleteBypassRoute() {
  DeleteAdded(bypass_);
}

// --- Lock and server route ---

std::optional<MachineRoute> RouteSteps::PathTo(const std::string& address) {
  NetTables* tables = Tables();
  if (!tables || !IsUnicastIpv4(address)) return std::nullopt;
  std::optional<MachineRoute> path = tables->RouteTo(address);
  if (path) return path;
  // No route now: the lock took the default routes; the first IPv4 one of the main table (the
  // lowest metric) showed the way out.
  const MachineRoute* best = nullptr;
  // Picks the main-table IPv4 route with the lowest metric across both lists; on a metric tie the
  // earlier route is kept. Example: metrics 100 and 50 choose the 50 route.
  for (const Deleted* deleted : {&lock_deleted_, &tunnel_aside_})
    for (const MachineRoute& r : deleted->routes)
      if (r.family == 4 && r.table == kMainTable && (!best || r.metric < best->metric)) best = &r;
  if (!best) return std::nullopt;
  return HostRouteAlong(address, *best);
}

void RouteSteps::DeleteDefaultRoutes() {
  DeleteDefaultRoutesInto(lock_deleted_, false);
}

void RouteSteps::RestoreDefaultRoutes() {
  PutBack(lock_deleted_);
}

void RouteSteps::SetDefaultRoutesAsideForTunnel() {
  DeleteDefaultRoutesInto(tunnel_aside_, true);
}

void RouteSteps::BringDefaultRoutesBackFromTunnel() {
  PutBack(tunnel_aside_);
}

void RouteSteps::DeleteDefaultRoutesInto(Deleted& deleted, bool mainTableIpv4Only) {
  NetTables* tables = Tables();
  if (!tables) return;
  for (const MachineRoute& route : tables->ReadMachineRoutes().rows) {
    // Only unicast default routes are taken; with mainTableIpv4Only an IPv6 route or a route in
    // another table stays in place.
    if (!route.IsDefault() || route.type != kTypeUnicast) continue;
    if (mainTableIpv4Only && (route.family != 4 || route.table != kMainTable)) continue;
    std::string entry;
    if (journal_) {
      entry = journal_->RouteDeleting(route);
      if (entry.empty()) continue;  // not journalled: kept
    }
    // A route is journalled before it is deleted; when the delete fails, its entry is forgotten so
    // that the journal never names a route still in the table.
    if (tables->DeleteMachineRoute(route) != 0) {
      if (journal_) journal_->Forget(entry);
      continue;
    }
    // routes and entries grow together, so index i of one always belongs to index i of the other,
    // which PutBack relies on.
    deleted.routes.push_back(route);
    deleted.entries.push_back(entry);
  }
}

void RouteSteps::PutBack(Deleted& deleted) {
  NetTables* tables = Tables();
  if (!tables) return;
  Deleted kept;
  // In the reverse order of deletion.
  for (std::size_t i = deleted.routes.size(); i-- > 0;) {
    const MachineRoute& route = deleted.routes[i];
    // The table is read again for each route, because putting one route back can change what the
    // next check finds.
    std::vector<MachineRoute> table = tables->ReadMachineRoutes().rows;
    if (!Holds(table, route)) {
      tables->AddMachineRoute(route);
      table = tables->ReadMachineRoutes().rows;
    }
    if (Holds(table, route)) {
      if (journal_) journal_->Forget(deleted.entries[i]);
    } else {
      // Inserting at the front keeps the refused routes in their original deletion order. Example:
      // deleted [A, B, C] with B refused leaves kept as [B], ready for a later PutBack.
      kept.routes.insert(kept.routes.begin(), route);
      kept.entries.insert(kept.entries.begin(), deleted.entries[i]);
    }
  }
  deleted = std::move(kept);
}

bool RouteSteps::AddServerRoute(const std::optional<MachineRoute>& path) {
  if (!path) return false;
  Added added = AddRoutes({*path});
  if (added.routes.empty()) return false;
  server_ = std::move(added);
  return true;
}

void RouteSteps::DeleteServerRoute() {
  DeleteAdded(server_);
}

// Only the main table's IPv4 default counts; an IPv6 default or one held in another table gives
// false.
bool RouteSteps::HasDefaultRoute() {
  NetTables* tables = Tables();
  if (!tables) return false;
  for (const MachineRoute& r : tables->ReadMachineRoutes().rows)
    if (r.family == 4 && r.table == kMainTable && r.IsDefault()) return true;
  return false;
}

// --- Flags ---

void AddBypassRouteOnce(RouteSteps& steps, Session& session) {
  // The flag is set to the step's result, so a failed or throwing attempt leaves it false and the
  // next connect tries again.
  if (session.changes.bypassRouteAdded) return;
  IgnoringErrors([&] { session.changes.bypassRouteAdded = steps.AddBypassRoute(); });
}

std::vector<RouteSteps::SkippedEntry> AddGameRoutesOnce(RouteSteps& steps, Session& session) {
  std::vector<RouteSteps::SkippedEntry> skipped;
  if (session.changes.gameRoutesAdded) return skipped;
  // The flag is set only when AddGameRoutes returns without throwing, even when every entry was
  // skipped; the skipped list is still returned when a throw happens partway.
  IgnoringErrors([&] {
    skipped = steps.AddGameRoutes();
    session.changes.gameRoutesAdded = true;
  });
  return skipped;
}

void DeleteGameRoutesAtDisconnect(RouteSteps& steps, Session& session) {
  if (!session.changes.gameRoutesAdded) return;
  IgnoringErrors([&] { steps.DeleteGameRoutes(); });
  // Cleared whether or not the delete threw, so the next link adds the game routes afresh.
  session.changes.gameRoutesAdded = false;
}

}  // namespace tarvo
