/*
 * Keeps the line catalogue and the route sets in the database reached through a DatabasePool, with
 * each public method borrowing one connection. Writers check their input first and throw
 * StoreError with a readable reason before touching the database. Writes run inside a Transaction
 * that is committed only at the end, so a throw partway through leaves nothing committed by that
 * call. New rows are placed one past the current maximum position, and readers sort by position
 * then id, which gives catalogue order. Readers load the parent list first and then attach
 * children through a map from name or id to vector index.
 */
#include "catalogue_store.h"

#include <map>

#include "protocol/game_routes.h"
#include "validation.h"

namespace tarvo::service {

namespace {

// The column order here is the order ReadLine reads by index. The text ends in a blank so callers
// can append a WHERE or ORDER BY clause directly.
constexpr const char* kSelectLines =
    "SELECT a.name, l.name, l.name_en, l.address, l.l2tp, l.mark, l.online_rate, l.capacity, "
    "l.credentials, "
    "l.dial_user, l.dial_password, l.dial_prefix FROM lines l JOIN areas a ON a.id = l.area_id ";

// Turns one row of kSelectLines into a Line; the area comes back as its name through the join, not
// as its id.
Line ReadLine(const Statement& row) {
  Line line;
  line.area = row.Text(0);
  line.name = row.Text(1);
  line.nameEn = row.Text(2);
  line.address = row.Text(3);
  line.l2tp = row.Int(4) != 0;
  line.mark = row.Text(5);
  line.onlineRate = row.Text(6);
  line.capacity = static_cast<int>(row.Int(7));
  // A stored credentials text that matches no known mode is read as Own rather than failing the
  // whole read.
  line.credentials = ParseCredentialMode(row.Text(8)).value_or(CredentialMode::Own);
  line.dialUser = row.Text(9);
  line.dialPassword = row.Text(10);
  line.dialPrefix = row.Text(11);
  return line;
}

// Runs a one-value query, binding `parent` to ?1 when it is given. With COALESCE(MAX(position), 0)
// + 1, an empty table yields 1 and positions 1, 2, 5 yield 6, so the query always returns a row
// and 0 is only a fallback.
int64_t NextPosition(Database& db, const char* sql, std::optional<int64_t> parent = std::nullopt) {
  Statement next = db.Prepare(sql);
  if (parent) next.Bind(1, *parent);
  return next.Step() ? next.Int(0) : 0;
}

// Returns the first column of the first row, or nothing when the name matches no row.
std::optional<int64_t> FindId(Database& db, const char* sql, std::string_view name) {
  Statement find = db.Prepare(sql);
  find.Bind(1, name);
  if (!find.Step()) return std::nullopt;
  return find.Int(0);
}

// Shared by the route and zone writers, so an unknown set name fails with a message instead of
// inserting rows that point at no set.
int64_t RouteSetId(Database& db, std::string_view setName) {
  std::optional<int64_t> id = FindId(db, "SELECT id FROM route_sets WHERE name = ?1", setName);
  if (!id) throw StoreError("no route set named " + std::string(setName));
  return *id;
}

// Validates every field AddLine stores and throws on the first bad one. Dial-up fields are checked
// only for the mode that uses them, so an Own line may carry any leftover values.
void CheckLine(const Line& line) {
  if (!IsCatalogueName(line.name, true) || !IsCatalogueName(line.nameEn, true))
    throw StoreError(
        "a line name must be 1-64 characters without control characters, \"=\", blanks at either "
        "end "
        "or a leading \"[\" or \";\"");
  if (!IsServerAddress(line.address))
    throw StoreError("the server address " + line.address +
                     " is neither a dotted IPv4 address nor a host name");
  if (!IsLineMark(line.mark)) throw StoreError("a line mark is empty or 1-3 digits");
  // An empty rate is allowed and means the rate is computed. A comma is refused because the line
  // list separates each line's values with commas.
  if (!line.onlineRate.empty() &&
      (!IsCatalogueName(line.onlineRate, true) || line.onlineRate.find(',') != std::string::npos))
    throw StoreError("an online rate is short text without commas");
  // The computed rate is measured against this capacity, so zero and negative values are refused.
  if (line.capacity < 1) throw StoreError("a line's capacity is at least 1");
  switch (line.credentials) {
    case CredentialMode::Own:
      break;
    case CredentialMode::Issued:
      if (!IsPrintableToken(line.dialUser, 64) || !IsPrintableToken(line.dialPassword, 64))
        throw StoreError(
            "issued credentials need a dial-up name and password of 1-64 printable ASCII "
            "characters");
      break;
    case CredentialMode::Prefixed:
      if (!IsPrintableToken(line.dialPrefix, 32))
        throw StoreError("prefixed credentials need a prefix of 1-32 printable ASCII characters");
      break;
  }
}

}  // namespace

// Own and any value outside the three cases both reach the final return, so the result is never
// empty.
std::string_view CredentialModeName(CredentialMode mode) {
  switch (mode) {
    case CredentialMode::Issued:
      return "issued";
    case CredentialMode::Prefixed:
      return "prefixed";
    case CredentialMode::Own:
      break;
  }
  return "own";
}

// Matches the exact lowercase names CredentialModeName gives, case-sensitively; anything else
// yields nothing.
std::optional<CredentialMode> ParseCredentialMode(std::string_view name) {
  for (CredentialMode mode :
       {CredentialMode::Own, CredentialMode::Issued, CredentialMode::Prefixed})
    if (CredentialModeName(mode) == name) return mode;
  return std::nullopt;
}

void CatalogueStore::AddArea(const std::string& name, const std::string& nameEn) {
  if (!IsCatalogueName(name, false) || !IsCatalogueName(nameEn, false))
    throw StoreError(
        "an area name must be 1-64 characters without control characters, blanks at either end or "
        "a "
        "leading \"[\" or \";\"");
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  // The position is read inside the same transaction as the insert that uses it.
  int64_t position = NextPosition(*db, "SELECT COALESCE(MAX(position), 0) + 1 FROM areas");
  Statement insert = db->Prepare(
      "INSERT INTO areas (position, name, name_en) VALUES (?1, ?2, ?3) ON CONFLICT (name) DO "
      "NOTHING");
  insert.BindAll(position, name, nameEn).Run();
  // DO NOTHING turns a duplicate name into zero changed rows instead of an error. This check turns
  // that into StoreError before Commit.
  if (db->Changes() != 1) throw StoreError("an area named " + name + " exists already");
  transaction.Commit();
}

void CatalogueStore::AddLine(const Line& line) {
  CheckLine(line);
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  // Lines refer to their area by id, so the name must resolve first; a missing area throws before
  // anything is written.
  std::optional<int64_t> area = FindId(*db, "SELECT id FROM areas WHERE name = ?1", line.area);
  if (!area) throw StoreError("no area named " + line.area);
  // Server addresses are unique across all areas, which lets FindLineByAddress return a single
  // line.
  if (FindId(*db, "SELECT id FROM lines WHERE address = ?1", line.address))
    throw StoreError("a line with the server address " + line.address + " exists already");
  {
    // NOCASE in SQLite folds only ASCII letters, so "HK-01" and "hk-01" clash within one area
    // while differently cased Chinese names are compared exactly.
    Statement sameName =
        db->Prepare("SELECT 1 FROM lines WHERE area_id = ?1 AND name = ?2 COLLATE NOCASE");
    if (sameName.BindAll(*area, line.name).Step())
      throw StoreError("the area " + line.area + " has a line named " + line.name + " already");
  }
  // Positions count per area, so each area's lines start at 1.
  int64_t position = NextPosition(
      *db, "SELECT COALESCE(MAX(position), 0) + 1 FROM lines WHERE area_id = ?1", *area);
  Statement insert = db->Prepare(
      "INSERT INTO lines (area_id, position, name, name_en, address, l2tp, mark, online_rate, "
      "capacity, credentials, "
      "dial_user, dial_password, dial_prefix) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13)");
  // The mode is stored as its text name, which ReadLine turns back into a mode through
  // ParseCredentialMode.
  insert.BindAll(*area, position, line.name, line.nameEn, line.address, line.l2tp, line.mark,
                 line.onlineRate, line.capacity, CredentialModeName(line.credentials),
                 line.dialUser, line.dialPassword, line.dialPrefix);
  insert.Run();
  transaction.Commit();
}

void CatalogueStore::AddRouteSet(const RouteSet& set) {
  // The name and titles are checked before a connection is borrowed, so bad input never opens a
  // transaction.
  if (!IsRouteSetName(set.name))
    throw StoreError("a route set name is 1-32 of A-Z, a-z, 0-9, \"_\", \".\" and \"-\"");
  if (!IsGameLinkText(set.title))
    throw StoreError("a game title is 1-32 characters without blanks or any of # = \" , ' & < > %");
  // The separate empty check refuses an empty English title whatever IsContactText accepts.
  if (!IsContactText(set.titleEn) || set.titleEn.empty())
    throw StoreError("the English title is 1-128 characters");
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  int64_t position = NextPosition(*db, "SELECT COALESCE(MAX(position), 0) + 1 FROM route_sets");
  Statement insert = db->Prepare(
      "INSERT INTO route_sets (position, name, title, title_en, hot) VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT (name) DO NOTHING");
  insert.BindAll(position, set.name, set.title, set.titleEn, set.hot).Run();
  // Same duplicate handling as in AddArea: zero changes means the name was already taken.
  if (db->Changes() != 1) throw StoreError("a route set named " + set.name + " exists already");
  transaction.Commit();
}

void CatalogueStore::ReplaceRoutes(std::string_view setName, const std::vector<Route>& routes) {
  // Checked before any database work; a list of exactly kRouteListCapacity routes is still
  // accepted.
  if (routes.size() > kRouteListCapacity)
    throw StoreError("a route set holds at most " + std::to_string(kRouteListCapacity) + " routes");
  // Every route is validated before the delete, so one bad entry leaves the set's old routes
  // untouched.
  for (const Route& route : routes)
    if (!IsDottedIPv4(route.destination) || !IsNetmask(route.mask))
      throw StoreError("not a destination and mask: " + route.destination + "|" + route.mask);
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  int64_t set = RouteSetId(*db, setName);
  // The old routes are removed and the new ones inserted in one transaction, so committed data
  // holds either the whole old list or the whole new one.
  db->Prepare("DELETE FROM routes WHERE route_set_id = ?1").Bind(1, set).Run();
  int64_t position = 0;
  for (const Route& route : routes) {
    Statement insert = db->Prepare(
        "INSERT INTO routes (route_set_id, position, destination, mask) VALUES (?1, ?2, ?3, ?4)");
    // Pre-increment numbers the routes 1, 2, 3 in the order given, which is the order RouteSets
    // sorts them back into.
    insert.BindAll(set, ++position, route.destination, route.mask).Run();
  }
  transaction.Commit();
}

void CatalogueStore::AddGameZone(std::string_view setName, const GameZone& zone) {
  if (!IsGameLinkText(zone.lineArea) || !IsGameLinkText(zone.zone))
    throw StoreError(
        "a line area or zone is 1-32 characters without blanks or any of # = \" , ' & < > %");
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  int64_t set = RouteSetId(*db, setName);
  // Zones have no position column; RouteSets returns them in id order, which is insertion order.
  Statement insert =
      db->Prepare("INSERT INTO game_zones (route_set_id, line_area, zone) VALUES (?1, ?2, ?3)");
  insert.BindAll(set, zone.lineArea, zone.zone).Run();
  transaction.Commit();
}

std::vector<Area> CatalogueStore::Areas() {
  auto db = pool_.Acquire();
  std::vector<Area> areas;
  std::map<std::string, std::size_t> index;
  // Areas and lines are read in two queries rather than one join, so an area without lines still
  // appears.
  Statement select = db->Prepare("SELECT name, name_en FROM areas ORDER BY position, id");
  while (select.Step()) {
    // Maps each area name to its slot. AddArea refuses duplicate names, so no entry is
    // overwritten.
    index[select.Text(0)] = areas.size();
    areas.push_back({select.Text(0), select.Text(1), {}});
  }
  Statement lines = db->Prepare(std::string(kSelectLines) + "ORDER BY l.position, l.id");
  while (lines.Step()) {
    Line line = ReadLine(lines);
    // Each line carries its area's name from the join, and at() looks up the slot the first query
    // gave that name.
    areas[index.at(line.area)].lines.push_back(std::move(line));
  }
  return areas;
}

std::optional<Line> CatalogueStore::FindLineByAddress(std::string_view address) {
  auto db = pool_.Acquire();
  // Addresses are unique, so only the first row is read.
  Statement select = db->Prepare(std::string(kSelectLines) + "WHERE l.address = ?1");
  select.Bind(1, address);
  if (!select.Step()) return std::nullopt;
  return ReadLine(select);
}

std::vector<RouteSet> CatalogueStore::RouteSets(bool withRoutes) {
  auto db = pool_.Acquire();
  std::vector<RouteSet> sets;
  // Keyed by set id rather than by name, because zones and routes refer to their set by id.
  std::map<int64_t, std::size_t> index;
  Statement select =
      db->Prepare("SELECT id, name, title, title_en, hot FROM route_sets ORDER BY position, id");
  while (select.Step()) {
    index[select.Int(0)] = sets.size();
    RouteSet set;
    set.name = select.Text(1);
    set.title = select.Text(2);
    set.titleEn = select.Text(3);
    set.hot = select.Int(4) != 0;
    sets.push_back(std::move(set));
  }
  Statement zones = db->Prepare("SELECT route_set_id, line_area, zone FROM game_zones ORDER BY id");
  while (zones.Step()) sets[index.at(zones.Int(0))].zones.push_back({zones.Text(1), zones.Text(2)});
  if (withRoutes) {
    Statement routes = db->Prepare(
        "SELECT route_set_id, destination, mask FROM routes ORDER BY route_set_id, position");
    while (routes.Step())
      sets[index.at(routes.Int(0))].routes.push_back({routes.Text(1), routes.Text(2)});
  }
  return sets;
}

}  // namespace tarvo::service
