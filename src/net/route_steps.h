#pragma once
// The client's changes to the routing table, each journalled before it is made and each undone
// exactly: only routes the client added are deleted (matched on every attribute), and a route
// the client deleted comes back as it was.
//
//   game routes     the chosen game's ranges (gameRoutes, filled by LoadGameRoutes), straight
//                   onto the VPN link; entries that cannot be a route are skipped
//   bypass route    a host route for BypassIp, the way the kernel sends it before the dial
//   server route    a host route for the line's server, the way the kernel sends it before the
//                   dial (the local network lock, and L2TP carrying all traffic)
//   default routes  deleted by the local network lock (both families, every table), given back
//
// A change whose journal entry cannot be written is not made.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/table_listings.h"
#include "platform/dialer.h"
#include "platform/net_tables.h"
#include "protocol/game_routes.h"
#include "session/session.h"
#include "util/address_checks.h"

namespace tarvo {

class RouteJournal;

inline constexpr char kHostMask[] = "255.255.255.255";
inline constexpr char kAnyAddress[] = "0.0.0.0";

class RouteSteps {
 public:
  RouteSteps(IpHelper& helper, Session& session);

  // Where the steps journal their changes (may be null: nothing is journalled).
  void KeepJournal(RouteJournal* journal) { journal_ = journal; }

  // A dial-up process the dialer started, for a later restore to end.
  void JournalStartedProcess(const StartedProcess& process);

  // The bound tables, or null when the backend cannot be bound.
  NetTables* Tables();
  // The name of the interface with that index; empty when there is none.
  std::string InterfaceName(uint32_t index);
  // The interface that holds `address` (a link's client address); nullopt when none does.
  std::optional<std::string> InterfaceHoldingAddress(const std::string& address);
  // The link the machine's IPv4 default route ran on before the client set it aside (the lock,
  // or all traffic through the tunnel); nullopt while none is set aside.
  std::optional<std::string> OriginalDefaultDevice() const;

  GameRoutes gameRoutes;  // game routes; the gateway of each is the VPN link's client address

  // --- Game routes ---
  struct SkippedEntry {
    std::string entry;  // "destination|mask" as the route set gave it
    RouteEntryFault fault = RouteEntryFault::None;
  };
  // Adds every usable entry of gameRoutes onto the interface holding the VPN client address;
  // nothing when entry 0 is free. Returns the entries left out.
  std::vector<SkippedEntry> AddGameRoutes();
  void DeleteGameRoutes();

  // --- Bypass route: the host route to BypassIp the way the kernel sends it now. False when
  // there is none to add (a bad address, no route to it, or the journal cannot be written). ---
  bool AddBypassRoute();
  void DeleteBypassRoute();

  // --- Lock and L2TP server route ---
  // The host route that sends `address` the way the machine sends it now; while the lock has
  // the default routes deleted, the way the first deleted IPv4 default route sent it.
  std::optional<MachineRoute> PathTo(const std::string& address);
  // Deletes every default route of both families in every table, noting each.
  void DeleteDefaultRoutes();
  // Puts back the default routes DeleteDefaultRoutes deleted; those refused stay noted.
  void RestoreDefaultRoutes();
  // All traffic through the tunnel: the IPv4 default routes of the main table are taken out of
  // the way before the dial, so that pppd adds its own beside none (pppd would give a route it
  // replaced back without its protocol and preferred source), and come back exactly once the
  // link has ended.
  void SetDefaultRoutesAsideForTunnel();
  void BringDefaultRoutesBackFromTunnel();
  bool AddServerRoute(const std::optional<MachineRoute>& path);
  void DeleteServerRoute();

  // Whether the main table holds an IPv4 default route.
  bool HasDefaultRoute();
  // The routes the client has added and deleted in this run (for tests and the status).
  const std::vector<MachineRoute>& DeletedDefaultRoutes() const { return lock_deleted_.routes; }

 private:
  // Routes added together, and the journal entry that names them.
  struct Added {
    std::string entry;
    std::vector<MachineRoute> routes;
  };
  // Adds the routes not already in the table; the journal names them first.
  Added AddRoutes(std::vector<MachineRoute> routes);
  // Deletes the routes of `added` still in the table, then forgets the entry.
  void DeleteAdded(Added& added);

  IpHelper& helper_;
  Session& session_;
  RouteJournal* journal_ = nullptr;
  Added game_, bypass_, server_;
  // Routes deleted, with the journal entry of each.
  struct Deleted {
    std::vector<MachineRoute> routes;
    std::vector<std::string> entries;
  };
  void DeleteDefaultRoutesInto(Deleted& deleted, bool mainTableIpv4Only);
  void PutBack(Deleted& deleted);
  Deleted lock_deleted_, tunnel_aside_;
};

// The route-set flags around the steps (each pair ignores every error of its steps).
// At connect, when all traffic goes through the tunnel: the bypass route, once per run.
void AddBypassRouteOnce(RouteSteps& steps, Session& session);
// When the link is up with a game chosen, after LoadGameRoutes filled gameRoutes. Returns the
// entries left out.
std::vector<RouteSteps::SkippedEntry> AddGameRoutesOnce(RouteSteps& steps, Session& session);
// At every disconnect.
void DeleteGameRoutesAtDisconnect(RouteSteps& steps, Session& session);

}  // namespace tarvo
