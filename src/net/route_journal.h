#pragma once
// The journal of the client's changes to the machine, kept in the per-machine settings so that
// it outlives the process: every route the client adds, every route it deletes (with all its
// attributes), and every dial-up process it starts (process id and start time, so a reused id
// is never taken for ours). Each change is written, and the settings file synced, before the
// change itself is made; the client forgets an entry once it has undone the change itself.
//
// When a run ended without undoing its changes (killed, crashed, power lost), `restore` gives
// the machine back from the journal alone, in this order:
//   1. the dial-up processes still running are ended (their links and the routes the kernel
//      keeps on them go with them);
//   2. every route the client added is deleted, matched on all its attributes (a user's route
//      that merely shares the destination stays);
//   3. every route the client deleted is put back exactly as it was.
// Each entry is cleared only once its change is verified undone (or the route is gone); what
// could not be undone stays for the next restore and is reported. Running it again changes
// nothing.
//
// Journals written by earlier versions (a default gateway and interface, a server and a bypass
// destination) are still read and given back the way they were written.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialer.h"
#include "platform/net_tables.h"
#include "platform/settings_store.h"

namespace tarvo {

class RouteSteps;

namespace route_journal {
inline constexpr char kKey[] = "\\SOFTWARE\\tarvovpnclient\\routes";
// Entries are values named kEntryPrefix + a number, in the order they were written.
inline constexpr char kEntryPrefix[] = "change";
// Values of the earlier format.
inline constexpr char kDefaultGateway[] = "defaultgateway";
inline constexpr char kDefaultInterface[] = "defaultinterface";
inline constexpr char kServerRoute[] = "serverroute";
inline constexpr char kBypassRoute[] = "bypassroute";
}  // namespace route_journal

class RouteJournal {
 public:
  explicit RouteJournal(SettingsStore& settings) : settings_(settings) {}

  // --- Written before each change; each returns the entry's name, empty when the journal
  // could not be written (the caller then leaves the machine as it is). ---
  std::string RoutesAdding(const std::vector<MachineRoute>& routes);
  std::string RouteDeleting(const MachineRoute& route);
  std::string ProcessStarted(const StartedProcess& process);
  // The routes of an "added" entry narrowed to those that really were added.
  void KeepRoutes(const std::string& entry, const std::vector<MachineRoute>& routes);
  // The change is undone (or never happened).
  void Forget(const std::string& entry);

  struct Entry {
    enum class Kind { Added, Deleted, Process };
    std::string name;
    Kind kind = Kind::Added;
    std::vector<MachineRoute> routes;  // Added: one or more; Deleted: exactly one
    StartedProcess process;
  };
  struct Contents {
    std::vector<Entry> entries;           // in the order they were written
    std::vector<std::string> unreadable;  // "name: text" of entries that do not read
    // The earlier format.
    std::string legacyGateway;
    uint32_t legacyInterface = 0;
    std::string legacyServerRoute, legacyBypassRoute;
    bool Empty() const {
      return entries.empty() && unreadable.empty() && legacyGateway.empty() &&
             legacyServerRoute.empty() && legacyBypassRoute.empty();
    }
  };
  Contents Read();

  // What GiveBack did and what it could not do.
  struct Restored {
    std::size_t processesEnded = 0;
    std::size_t routesRemoved = 0;
    std::size_t routesPutBack = 0;
    std::vector<std::string> notRemoved;  // route texts still in the table
    std::vector<std::string> notPutBack;  // route texts not back
    std::vector<std::string> unreadable;  // journal lines refused (left in the journal)
    std::vector<std::string> processesLeft;
    bool Nothing() const {
      return processesEnded == 0 && routesRemoved == 0 && routesPutBack == 0 && Complete() &&
             unreadable.empty();
    }
    bool Complete() const {
      return notRemoved.empty() && notPutBack.empty() && processesLeft.empty();
    }
  };
  // Ends a journalled process when it is still the one started; true when it is gone.
  using EndProcess = std::function<bool(const StartedProcess&)>;
  // Gives back everything the journal holds, in the order above. `steps` reaches the tables;
  // `endProcess` may be empty (processes are then left and reported).
  Restored GiveBack(RouteSteps& steps, const EndProcess& endProcess);
  Restored GiveBack(RouteSteps& steps) { return GiveBack(steps, endProcess_); }
  // How the journal's GiveBack ends processes when it is not told.
  void UseProcessEnder(EndProcess endProcess) { endProcess_ = std::move(endProcess); }

 private:
  std::string Append(const std::string& text);
  void Write(const std::string& name, const std::string& text);
  void GiveBackLegacy(RouteSteps& steps, const Contents& contents, Restored& restored);

  SettingsStore& settings_;
  EndProcess endProcess_;
  uint64_t next_ = 0;  // next entry number; 0 until the journal was looked at
};

}  // namespace tarvo
