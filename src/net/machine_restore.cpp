#include "net/machine_restore.h"

#include "net/lock_firewall.h"

namespace tarvo {

MachineRestoreReport GiveMachineBack(const MachineChanges& machine) {
  MachineRestoreReport report;
  // The links end first: a leftover pppd takes its own routes with it and would otherwise give
  // back a default route after ours.
  report.routes = machine.journal.GiveBack(machine.routes);
  // The lock's table goes once the routes are back, so the machine stays held until then.
  if (machine.firewall) {
    const bool wasInstalled = machine.firewall->Installed();
    FirewallResult removed = RemoveLeftoverFirewall(*machine.firewall);
    if (!removed.ok)
      report.firewallError = removed.error;
    else
      report.firewallRemoved = wasInstalled;
  }
  if (machine.dns) report.dns = RestoreDns(*machine.dns, machine.settings);
  return report;
}

}  // namespace tarvo
