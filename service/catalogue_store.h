#pragma once
// The line catalogue (areas and their lines) and the route sets with their game zones.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database_pool.h"
#include "store_error.h"

namespace tarvo::service {

// How a line's dial-up credentials are answered to the credential query.
enum class CredentialMode {
  Own,       // the account's own name and password
  Issued,    // the line's issued name and password
  Prefixed,  // the line's prefix before the account's name, with the account's password
};
std::string_view CredentialModeName(CredentialMode mode);  // "own", "issued", "prefixed"
std::optional<CredentialMode> ParseCredentialMode(std::string_view name);

struct Line {
  std::string area;
  std::string name;
  std::string nameEn;      // the English catalogue's name
  std::string address;     // host name or dotted IPv4
  bool l2tp = false;       // mode two supported
  std::string mark;        // account-group mark: "1", "3".."7" the client forms the name itself
  std::string onlineRate;  // shown as it stands; empty = computed from live connections
  int capacity = 100;      // links at which the computed rate reads 100%
  CredentialMode credentials = CredentialMode::Own;
  std::string dialUser;      // Issued
  std::string dialPassword;  // Issued; kept recoverable, since it is sent (scrambled) to clients
  std::string dialPrefix;    // Prefixed
};

struct Area {
  std::string name;
  std::string nameEn;
  std::vector<Line> lines;
};

struct Route {
  std::string destination;
  std::string mask;
};

struct GameZone {
  std::string lineArea;
  std::string zone;
};

struct RouteSet {
  std::string name;   // identifier, sent in the route list and back in game page links
  std::string title;  // game name
  std::string titleEn;
  bool hot = false;  // listed on the hot games page
  std::vector<Route> routes;
  std::vector<GameZone> zones;
};

class CatalogueStore {
 public:
  explicit CatalogueStore(DatabasePool& pool) : pool_(pool) {}

  // Each raises StoreError naming the problem (duplicate, unknown area or set, bad value).
  void AddArea(const std::string& name, const std::string& nameEn);
  void AddLine(const Line& line);
  void AddRouteSet(const RouteSet& set);  // name, titles and hot flag
  // The set's routes become `routes` (at most the client's route capacity).
  void ReplaceRoutes(std::string_view setName, const std::vector<Route>& routes);
  void AddGameZone(std::string_view setName, const GameZone& zone);

  // Areas in catalogue order, each with its lines in order.
  std::vector<Area> Areas();
  std::optional<Line> FindLineByAddress(std::string_view address);
  // Route sets in order; routes are read only when asked for.
  std::vector<RouteSet> RouteSets(bool withRoutes);

 private:
  DatabasePool& pool_;
};

}  // namespace tarvo::service
