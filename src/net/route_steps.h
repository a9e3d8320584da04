#pragma once
// The client's changes to the routing table: five route lists and the machine's own default
// gateway, with a prepare step that fills a list, an add step that creates one route per entry
// and a delete step that removes the table routes whose destination matches an entry.
//
//   routerlist      game routes (filled by LoadGameRoutes), added on the VPN interface
//   routerlist2     the bypass route for BypassIp, on the machine's own gateway
//   routerlistdef   the default route to delete (0.0.0.0 / 0.0.0.0)
//   routerlistdef2  the default route to re-create through routergwdef on ifindexdef
//   routerlistip    the local network lock's host route to the line server
//
// Results of route creation and deletion are not checked: a failed route is simply absent.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "net/route_list.h"
#include "net/table_listings.h"

namespace tarvo {

class RouteJournal;

// Raised by the gateway discovery when there is no gateway to find.
class RouteDiscoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kHostMask[] = "255.255.255.255";
inline constexpr char kAnyAddress[] = "0.0.0.0";

class RouteSteps {
 public:
  RouteSteps(IpHelper& helper, Session& session);

  // Where the steps note the default, server and bypass route changes that must be given back
  // (may be null: nothing is noted).
  void KeepJournal(RouteJournal* journal) { journal_ = journal; }

  Tmyrouters routerlist, routerlist2, routerlistdef, routerlistdef2, routerlistip;
  std::string routergwdef;  // own default gateway found by the last discovery, plain dotted text
  uint32_t ifindexdef = 0;  // its interface, kInterfaceNotFound when not in the ARP cache

  // Prepare steps. The first two run the gateway discovery and raise RouteDiscoveryError when
  // no gateway can be found; the other two reuse the gateway of the last discovery.
  void PrepareBypassRoute();
  void PrepareDefaultRoute();
  void PrepareRestoreRoute();
  void PrepareServerRoute(const std::string& server_address);

  // Add steps: nothing when entry 0 of the list is free.
  void AddGameRoutes();        // on the interface holding the VPN client address
  void AddBypassRoute();       // on the interface of the gateway's ARP entry
  void RestoreDefaultRoute();  // on ifindexdef
  void AddServerRoute();       // on ifindexdef

  // Delete steps: every table route whose destination equals an entry's destination, whatever
  // its mask, next hop and interface; a route matching n entries is deleted n times (the
  // repeats fail).
  void DeleteGameRoutes();
  void DeleteBypassRoute();
  void DeleteDefaultRoutes();
  void DeleteServerRoute();

  // Whether the routing table holds a default route (0.0.0.0 / 0.0.0.0).
  bool HasDefaultRoute();

 private:
  // The interface of the table's default route through `gateway`, when there is one.
  std::optional<uint32_t> DefaultRouteInterface(const std::string& gateway);
  enum class Step { Game, Bypass, Restore, Server };
  // Clears `list`, finds the gateway and writes entry 0 as (destination, mask, gateway).
  void DiscoverGateway(Tmyrouters& list, const std::string& destination, const std::string& mask);
  void AddRoutes(const Tmyrouters& list, Step step);
  void DeleteRoutes(const Tmyrouters& list);
  uint32_t InterfaceFromAddressListing(const std::string& address);
  uint32_t InterfaceFromArpListing(const std::string& address, uint32_t not_found);

  IpHelper& helper_;
  Session& session_;
  RouteJournal* journal_ = nullptr;
};

// The route-set flags around the steps (each pair ignores every error of its steps).
// At connect, when all traffic goes through the tunnel: the bypass route, once per run.
void AddBypassRouteOnce(RouteSteps& steps, Session& session);
// When the link is up with a game chosen, after LoadGameRoutes filled routerlist.
void AddGameRoutesOnce(RouteSteps& steps, Session& session);
// At every disconnect.
void DeleteGameRoutesAtDisconnect(RouteSteps& steps, Session& session);

}  // namespace tarvo
