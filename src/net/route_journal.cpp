/*
 * Stores each change as a string value under the per-machine settings key, named by the entry
 * prefix plus a rising number, with text "added r1;r2", "deleted r" or "process pid start". Read
 * parses the values back in number order and sets aside any text that does not parse. GiveBack
 * undoes the entries against the live route table and erases or narrows an entry only after
 * rereading the table shows its change undone. A failure to journal surfaces as an empty entry
 * name, not as an exception.
 */
#include "net/route_journal.h"

#include <algorithm>
#include <exception>

#include "net/route_steps.h"
#include "util/address_checks.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {

constexpr SettingsRoot kRoot = SettingsRoot::LocalMachine;
constexpr char kAdded[] = "added";
constexpr char kDeleted[] = "deleted";
constexpr char kProcess[] = "process";
constexpr char kRouteSeparator = ';';

// A value that is missing or not a string reads as empty text, which the parsers then refuse.
std::string Text(const std::optional<SettingValue>& value) {
  return value && value->kind == SettingValue::Kind::String ? value->text : std::string();
}

// Returns the number after the prefix, or nullopt when the prefix is absent, nothing follows it or
// a non-digit appears. Example: "change12" gives 12, while "change" and "change1a" give nullopt.
// Digits are refused once the number passes 10^12, which keeps the arithmetic far from uint64
// overflow.
std::optional<uint64_t> EntryNumber(const std::string& name) {
  std::string prefix = route_journal::kEntryPrefix;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  uint64_t number = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9' || number > 1'000'000'000'000ull) return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

// Joins the route texts with ';', the separator that EntryOfText splits on.
std::string RoutesText(const std::vector<MachineRoute>& routes) {
  std::string text;
  for (const MachineRoute& route : routes) {
    if (!text.empty()) text += kRouteSeparator;
    text += MachineRouteText(route);
  }
  return text;
}

std::optional<RouteJournal::Entry> EntryOfText(const std::string& name, const std::string& text) {
  RouteJournal::Entry entry;
  entry.name = name;
  // The text is "<kind> <rest>"; text without a space is refused.
  std::size_t space = text.find(' ');
  if (space == std::string::npos) return std::nullopt;
  std::string kind = text.substr(0, space), rest = text.substr(space + 1);
  if (kind == kProcess) {
    auto pieces = SplitPieces(rest, " ");
    if (pieces.size() != 2) return std::nullopt;
    auto pid = ParseInt32(pieces[0]);
    // Process ids of 1 or below are refused, and the start time must be all digits.
    if (!pid || *pid <= 1) return std::nullopt;
    uint64_t start = 0;
    for (char c : pieces[1]) {
      if (c < '0' || c > '9') return std::nullopt;
      start = start * 10 + static_cast<uint64_t>(c - '0');
    }
    entry.kind = RouteJournal::Entry::Kind::Process;
    entry.process = {*pid, start};
    return entry;
  }
  if (kind != kAdded && kind != kDeleted) return std::nullopt;
  entry.kind =
      kind == kAdded ? RouteJournal::Entry::Kind::Added : RouteJournal::Entry::Kind::Deleted;
  // Every piece has to parse as a route, or the whole entry is refused.
  for (const std::string& piece : SplitPieces(rest, ";")) {
    std::optional<MachineRoute> route = MachineRouteOfText(piece);
    if (!route) return std::nullopt;
    entry.routes.push_back(*route);
  }
  if (entry.routes.empty()) return std::nullopt;
  // A deleted entry holds exactly one route, since RouteDeleting journals one route at a time.
  if (entry.kind == RouteJournal::Entry::Kind::Deleted && entry.routes.size() != 1)
    return std::nullopt;
  return entry;
}

// Membership is decided by MachineRoute's own equality.
bool Holds(const std::vector<MachineRoute>& table, const MachineRoute& route) {
  return std::find(table.begin(), table.end(), route) != table.end();
}

}  // namespace

void RouteJournal::Write(const std::string& name, const std::string& text) {
  // A key that cannot be made becomes an exception, which Append and KeepRoutes catch.
  if (!settings_.CreateKey(kRoot, route_journal::kKey))
    throw SettingsStoreError("the journal's key cannot be made");
  settings_.Write(kRoot, route_journal::kKey, name, SettingValue::String(text));
}

std::string RouteJournal::Append(const std::string& text) {
  try {
    // On first use the next number is found by scanning the existing names, so numbering continues
    // after entries that are still present. Example: change3 and change7 present give next_ 8; no
    // key or no entries give 1.
    if (next_ == 0) {
      next_ = 1;
      if (settings_.KeyExists(kRoot, route_journal::kKey))
        for (const std::string& name : settings_.ValueNames(kRoot, route_journal::kKey))
          if (auto number = EntryNumber(name)) next_ = std::max(next_, *number + 1);
    }
    std::string name = route_journal::kEntryPrefix + std::to_string(next_);
    Write(name, text);
    // next_ advances only after a successful write, so a failed write reuses the same number next
    // time.
    ++next_;
    return name;
  } catch (const std::exception&) {
    // Any exception becomes an empty name, which callers take as a sign not to make the change.
    return {};
  }
}

std::string RouteJournal::RoutesAdding(const std::vector<MachineRoute>& routes) {
  // With no routes nothing is journalled, and the name is empty.
  if (routes.empty()) return {};
  return Append(std::string(kAdded) + " " + RoutesText(routes));
}

std::string RouteJournal::RouteDeleting(const MachineRoute& route) {
  return Append(std::string(kDeleted) + " " + MachineRouteText(route));
}

std::string RouteJournal::ProcessStarted(const StartedProcess& process) {
  return Append(std::string(kProcess) + " " + std::to_string(process.pid) + " " +
                std::to_string(process.startTime));
}

void RouteJournal::KeepRoutes(const std::string& entry, const std::vector<MachineRoute>& routes) {
  if (entry.empty()) return;
  // An empty list removes the entry; otherwise the entry is rewritten under the same name, so it
  // keeps its place in the order.
  if (routes.empty()) return Forget(entry);
  try {
    // If the rewrite fails it is ignored, and the entry keeps its earlier, fuller text.
    Write(entry, std::string(kAdded) + " " + RoutesText(routes));
  } catch (const std::exception&) {
  }
}

void RouteJournal::Forget(const std::string& entry) {
  if (entry.empty()) return;
  try {
    if (settings_.KeyExists(kRoot, route_journal::kKey))
      settings_.DeleteValue(kRoot, route_journal::kKey, entry);
  } catch (const std::exception&) {
  }
}

RouteJournal::Contents RouteJournal::Read() {
  Contents contents;
  // Without the key, Contents stays empty.
  if (!settings_.KeyExists(kRoot, route_journal::kKey)) return contents;
  auto read = [&](const std::string& name) {
    return Text(settings_.Read(kRoot, route_journal::kKey, name));
  };
  std::vector<std::pair<uint64_t, std::string>> numbered;
  for (const std::string& name : settings_.ValueNames(kRoot, route_journal::kKey))
    if (auto number = EntryNumber(name)) numbered.emplace_back(*number, name);
  // The sort is by number, not by name, so change10 comes after change9.
  std::sort(numbered.begin(), numbered.end());
  for (const auto& [number, name] : numbered) {
    std::string text = read(name);
    if (auto entry = EntryOfText(name, text))
      contents.entries.push_back(std::move(*entry));
    else
      contents.unreadable.push_back(name + ": " + text);
  }
  std::string gateway = read(route_journal::kDefaultGateway);
  std::optional<int32_t> index = ParseInt32(read(route_journal::kDefaultInterface));
  if (!gateway.empty()) {
    // The gateway is accepted only together with a positive interface index; a bad pair is
    // reported under the gateway's name alone.
    if (IsUnicastIpv4(gateway) && index && *index > 0) {
      contents.legacyGateway = gateway;
      contents.legacyInterface = static_cast<uint32_t>(*index);
    } else {
      contents.unreadable.push_back(std::string(route_journal::kDefaultGateway) + ": " + gateway);
    }
  }
  for (auto [name, field] : {std::pair{route_journal::kServerRoute, &contents.legacyServerRoute},
                             std::pair{route_journal::kBypassRoute, &contents.legacyBypassRoute}}) {
    std::string value = read(name);
    if (value.empty()) continue;
    // The server and bypass values are each accepted only as a unicast IPv4 address.
    if (IsUnicastIpv4(value))
      *field = value;
    else
      contents.unreadable.push_back(std::string(name) + ": " + value);
  }
  return contents;
}

RouteJournal::Restored RouteJournal::GiveBack(RouteSteps& steps, const EndProcess& endProcess) {
  Contents contents = Read();
  Restored restored;
  restored.unreadable = contents.unreadable;
  NetTables* tables = steps.Tables();

  // 1. Leftover dial-up processes.
  for (const Entry& entry : contents.entries) {
    if (entry.kind != Entry::Kind::Process) continue;
    // With no ender, or when the ender reports the process still there, the entry stays and its
    // pid is reported.
    if (endProcess && endProcess(entry.process)) {
      Forget(entry.name);
      ++restored.processesEnded;
    } else {
      restored.processesLeft.push_back(std::to_string(entry.process.pid));
    }
  }
  // When no tables can be reached nothing changes: every journalled route is reported as not
  // removed or not put back, and the legacy values are left alone.
  if (!tables) {
    for (const Entry& entry : contents.entries)
      for (const MachineRoute& route : entry.routes)
        (entry.kind == Entry::Kind::Added ? restored.notRemoved : restored.notPutBack)
            .push_back(MachineRouteText(route));
    return restored;
  }
  auto current = [&] {
    TableRead<MachineRoute> read = tables->ReadMachineRoutes();
    return read.rows;
  };

  // 2. Routes the client added, newest first.
  std::vector<MachineRoute> table = current();
  for (auto it = contents.entries.rbegin(); it != contents.entries.rend(); ++it) {
    if (it->kind != Entry::Kind::Added) continue;
    std::vector<MachineRoute> left;
    for (const MachineRoute& route : it->routes) {
      if (!Holds(table, route)) continue;  // gone with its link, or never made
      // A result of 0 counts as a successful deletion.
      if (tables->DeleteMachineRoute(route) == 0)
        ++restored.routesRemoved;
      else
        left.push_back(route);
    }
    // A route whose deletion failed but which has since left the table counts as gone. Example: an
    // entry with routes A and B, where A is deleted and B's deletion fails but B vanishes with its
    // link, leaves nothing, and KeepRoutes forgets the entry.
    table = current();
    left.erase(std::remove_if(left.begin(), left.end(),
                              [&](const MachineRoute& r) { return !Holds(table, r); }),
               left.end());
    for (const MachineRoute& route : left) restored.notRemoved.push_back(MachineRouteText(route));
    // Narrows the entry to the routes still present, or forgets it when none remain.
    KeepRoutes(it->name, left);
  }

  // 3. Routes the client deleted, put back in the reverse order of their deletion.
  for (auto it = contents.entries.rbegin(); it != contents.entries.rend(); ++it) {
    // Walking newest first puts the last-deleted route back first. The table left by step 2
    // carries over, so a route already present is not added twice.
    if (it->kind != Entry::Kind::Deleted) continue;
    const MachineRoute& route = it->routes.front();
    if (!Holds(table, route)) {
      if (tables->AddMachineRoute(route) == 0) ++restored.routesPutBack;
      table = current();
    }
    // The entry is forgotten once the reread table holds the route, whether or not this call added
    // it.
    if (Holds(table, route))
      Forget(it->name);
    else
      restored.notPutBack.push_back(MachineRouteText(route));
  }

  // The legacy values are handled last, after every numbered entry.
  GiveBackLegacy(steps, contents, restored);
  return restored;
}

// The earlier format named destinations and a gateway only: the host routes to the server and
// the bypass address are deleted (host routes only, never a wider one), and a default route
// through the gateway is made again when the main table has none.
void RouteJournal::GiveBackLegacy(RouteSteps& steps, const Contents& contents, Restored& restored) {
  // tables is not null here, because GiveBack returns early when it is.
  NetTables* tables = steps.Tables();
  auto erase = [&](const char* name) {
    try {
      if (settings_.KeyExists(kRoot, route_journal::kKey))
        settings_.DeleteValue(kRoot, route_journal::kKey, name);
    } catch (const std::exception&) {
    }
  };
  for (auto [destination, name] :
       {std::pair{&contents.legacyServerRoute, route_journal::kServerRoute},
        std::pair{&contents.legacyBypassRoute, route_journal::kBypassRoute}}) {
    if (destination->empty()) continue;
    // Only IPv4 host routes (prefix 32) in main table 254 with that destination are deleted; the
    // value is erased even when no such route existed.
    for (const MachineRoute& route : tables->ReadMachineRoutes().rows)
      if (route.family == 4 && route.table == 254 && route.prefix == 32 &&
          route.destination == *destination && tables->DeleteMachineRoute(route) == 0)
        ++restored.routesRemoved;
    erase(name);
  }
  if (contents.legacyGateway.empty()) return;
  auto hasDefault = [&] {
    for (const MachineRoute& route : tables->ReadMachineRoutes().rows)
      if (route.family == 4 && route.table == 254 && route.IsDefault()) return true;
    return false;
  };
  // A default route is made only when the main table has none. An interface index with no name
  // gives an empty device and no add.
  if (!hasDefault()) {
    MachineRoute route;
    route.gateway = contents.legacyGateway;
    route.device = steps.InterfaceName(contents.legacyInterface);
    route.protocol = 3;  // as `ip route add` makes it
    if (!route.device.empty() && tables->AddMachineRoute(route) == 0) ++restored.routesPutBack;
  }
  // The table is read again, so the gateway values are erased whenever any main-table default
  // exists, even one that was not made here.
  if (hasDefault()) {
    erase(route_journal::kDefaultGateway);
    erase(route_journal::kDefaultInterface);
  } else {
    restored.notPutBack.push_back("default via " + contents.legacyGateway);
  }
}

}  // namespace tarvo
