#pragma once
// Shows the simulated dial-up links in a simulated machine: a link that comes up appears as its
// "pppN" interface holding the client's address with the server's end as its peer, and a link
// that goes away takes its interface, addresses and routes with it, as the kernel does.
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
