#pragma once
// The network tables of a front end that runs as the user: every table is read here (reading
// needs no privilege), and of the writes only what tarvo-helper offers goes through: game
// routes onto the link the helper dialled for this client, a whole set in one call. The helper
// makes the other route changes itself, in the calls that need them (the lock's default routes and
// server route at Lock, the default routes set aside for an all-traffic link at Connect), so any
// other write is refused here with EPERM and changes nothing.
#include <string>

#include "platform/dialer.h"
#include "platform/linux/netlink_net_tables.h"

namespace tarvo {

class HelperConnection;
class HelperDialer;

class HelperNetTables : public NetTables {
 public:
  HelperNetTables(HelperConnection& helper, HelperDialer& dialer);

  int Open() override { return tables_.Open(); }
  TableRead<AdapterRow> ReadAdapters() override { return tables_.ReadAdapters(); }
  TableRead<ArpRow> ReadArpTable() override { return tables_.ReadArpTable(); }
  TableRead<IpAddressRow> ReadAddressTable() override { return tables_.ReadAddressTable(); }
  TableRead<RouteRow> ReadRouteTable() override { return tables_.ReadRouteTable(); }
  TableRead<MachineRoute> ReadMachineRoutes() override { return tables_.ReadMachineRoutes(); }
  std::optional<MachineRoute> RouteTo(const std::string& destination) override {
    return tables_.RouteTo(destination);
  }

  int CreateRoute(const RouteRow& row) override;
  int DeleteRoute(const RouteRow& row) override;
  // A game route onto this client's link goes to the helper; EPERM for any other route, EINVAL
  // for one the helper refuses.
  int AddMachineRoute(const MachineRoute& route) override;
  // The game routes among `routes` go to the helper in one call, which adds all of them or,
  // when it refuses one, none (each of them EINVAL then); EPERM for every other route.
  std::vector<int> AddMachineRoutes(const std::vector<MachineRoute>& routes) override;
  // The helper takes a link's game routes away with the link: EPERM.
  int DeleteMachineRoute(const MachineRoute& route) override;

 private:
  // Whether `route` is a game route onto this client's link that is up: the link's id, or 0.
  LinkId GameRouteLink(const MachineRoute& route);

  HelperConnection& helper_;
  HelperDialer& dialer_;
  NetlinkNetTables tables_;
  LinkId linkOfDevice_ = 0;
  std::string linkDevice_;
};

}  // namespace tarvo
