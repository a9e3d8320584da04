#pragma once
// Everything the client changed on the machine, given back from its journals alone: the
// dial-up processes a run left running are ended, the routes it added deleted and the routes it
// deleted put back (see route_journal.h), the network lock's firewall table removed, and every
// link's name servers put back (see dns_journal.h). The exit runs it after its own steps, and
// `restore` runs it after a run that was killed or crashed. Running it again changes nothing.
#include <string>

#include "net/dns_journal.h"
#include "net/route_journal.h"
#include "platform/dns_applier.h"
#include "platform/firewall.h"
#include "platform/settings_store.h"

namespace tarvo {

struct MachineRestoreReport {
  RouteJournal::Restored routes;
  bool firewallRemoved = false;  // a table was in place and is gone
  std::string firewallError;     // the table is still in place: why
  DnsRestoreReport dns;

  bool Nothing() const {
    return routes.Nothing() && !firewallRemoved && dns.restored == 0 && Complete();
  }
  bool Complete() const { return routes.Complete() && firewallError.empty() && dns.Clean(); }
};

// The machine's parts the restore reaches; `firewall` and `dns` may be null (nothing of theirs
// to give back).
struct MachineChanges {
  RouteJournal& journal;
  RouteSteps& routes;
  SettingsStore& settings;  // the per-machine root holds the DNS journal
  Firewall* firewall = nullptr;
  DnsApplier* dns = nullptr;
};

MachineRestoreReport GiveMachineBack(const MachineChanges& machine);

}  // namespace tarvo
