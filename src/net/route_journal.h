#pragma once
// What the client has changed in the routing table and must give back, kept in the per-machine
// settings while the change stands: the default route the network lock deleted (its gateway and
// interface), the lock's host route to the line server, and the bypass route. The route steps
// write it as they change the table; the exit's restore empties it again. When the program was
// killed before its restore, a later `restore` gives the routes back from the journal alone, so
// a machine is never left without its default route.
//
// Game routes are not journalled: they run through the VPN link, and the kernel drops them with
// the link.
//
// Journal writes are best effort: a store that cannot be written loses the journal, never the
// route step.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace tarvo {

class RouteSteps;

namespace route_journal {
inline constexpr char kKey[] = "\\SOFTWARE\\tarvovpnclient\\routes";
inline constexpr char kDefaultGateway[] = "defaultgateway";
inline constexpr char kDefaultInterface[] = "defaultinterface";
inline constexpr char kServerRoute[] = "serverroute";
inline constexpr char kBypassRoute[] = "bypassroute";
}  // namespace route_journal

class RouteJournal {
 public:
  explicit RouteJournal(SettingsStore& settings) : settings_(settings) {}

  // --- Written by the route steps ---
  void DefaultRouteDeleted(const std::string& gateway, uint32_t interfaceIndex);
  void DefaultRouteRestored();
  void ServerRouteAdded(const std::string& destination);
  void ServerRouteDeleted();
  void BypassRouteAdded(const std::string& destination);
  void BypassRouteDeleted();

  // What the journal holds.
  struct Entries {
    struct DefaultRoute {
      std::string gateway;
      uint32_t interfaceIndex = 0;
    };
    std::optional<DefaultRoute> deletedDefaultRoute;
    std::string serverRoute;  // destination, empty when none
    std::string bypassRoute;  // destination, empty when none
    bool Empty() const {
      return !deletedDefaultRoute && serverRoute.empty() && bypassRoute.empty();
    }
  };
  Entries Read();

  // What GiveBack gave back.
  struct Restored {
    bool serverRoute = false;
    bool bypassRoute = false;
    bool defaultRoute = false;         // re-created
    bool defaultRouteMissing = false;  // to be re-created, but the kernel refused it
    bool Nothing() const {
      return !serverRoute && !bypassRoute && !defaultRoute && !defaultRouteMissing;
    }
  };
  // Gives back everything the journal holds through `steps` (whose journal is this one), in the
  // exit's order: server route and bypass route deleted, then the default route re-created
  // through the journalled gateway on the interface it ran on. A default route that could not
  // be re-created stays in the journal.
  Restored GiveBack(RouteSteps& steps);

 private:
  void Write(const char* name, const SettingValue& value);
  void Erase(const char* name);

  SettingsStore& settings_;
};

}  // namespace tarvo
