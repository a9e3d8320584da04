#pragma once
// The demo's simulated machine behind the same settings files, secret store and HTTP client as a
// real run.
#include "backends/platform_backends.h"
#include "platform/sim/fixed_system_info.h"
#include "platform/sim/recording_dns_applier.h"
#include "platform/sim/recording_firewall.h"
#include "platform/sim/sim_dialer.h"
#include "platform/sim/sim_l2tp_system.h"
#include "platform/sim/sim_link_tables.h"
#include "platform/sim/sim_net_tables.h"
#include "platform/sim/sim_pinger.h"

namespace tarvo {

// The demo's machine: an ethernet adapter with a leased address behind a home gateway, DNS
// changes and the lock's firewall table recorded, every line pinging with believable latencies in
// real time, and dial-ups that connect after a few seconds, bringing up "ppp0" with the client's
// address.
class DemoBackends : public PlatformBackends {
 public:
  DemoBackends(const SettingsFiles& files, Scheduler& scheduler);

  SimNetTables& net() { return net_; }
  RecordingDnsApplier& dns() { return dns_; }
  RecordingFirewall& firewall() { return firewall_; }
  SimPinger& pinger() { return pinger_; }
  SimDialer& dialer() { return dialer_; }
  SimL2tpSystem& l2tp() { return l2tp_; }

 private:
  SimNetTables net_;
  SimLinkTables links_;
  RecordingDnsApplier dns_;
  RecordingFirewall firewall_;
  SimPinger pinger_;
  SimDialer dialer_;
  SimL2tpSystem l2tp_;
  FixedSystemInfo system_;
};

}  // namespace tarvo
