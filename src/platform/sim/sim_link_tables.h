#pragma once
// Shows the simulated dialer's links in a simulated routing table: a link that comes up appears
// as its point-to-point interface ("pppN") with the client address and the server's end as peer,
// and goes away with its addresses and routes when the link ends, as the kernel does.
#include <string>

#include "platform/sim/sim_dialer.h"
#include "platform/sim/sim_net_tables.h"

namespace tarvo {

class SimLinkTables : public SimLinkObserver {
 public:
  explicit SimLinkTables(SimNetTables& tables) : tables_(tables) {}

  void SimLinkUp(const std::string& ifname, const std::string& clientIp,
                 const std::string& serverIp) override {
    tables_.AddPppLink(ifname, SimAddress(clientIp), SimAddress(serverIp));
  }
  void SimLinkDown(const std::string& ifname) override { tables_.RemoveLink(ifname); }

 private:
  SimNetTables& tables_;
};

}  // namespace tarvo
