/*
 * Wires the simulated machine: the link tables follow the simulated network, the pinger sleeps in
 * real time on the demo network, and the dialer reports to the link tables.
 */
#include "demo/demo_backends.h"

namespace tarvo {

DemoBackends::DemoBackends(const SettingsFiles& files, Scheduler& scheduler)
    : PlatformBackends(files),
      links_(net_),
      pinger_(SimPinger::Timing::kRealSleep),
      dialer_(scheduler),
      l2tp_(settings_) {
  pinger_.UseDemoNetwork();
  dialer_.SetLinkObserver(&links_);
  SetMachine({&net_, &dns_, &firewall_, &pinger_, &dialer_, &l2tp_, &system_});
}

}  // namespace tarvo
