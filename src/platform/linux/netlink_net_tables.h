#pragma once
// NetTables on the Linux kernel through rtnetlink (libmnl): links, IPv4 addresses, IPv4
// neighbours and the main IPv4 routing table, read as kernel facts and turned into rows by
// kernel_net_facts. Route writes go to the main table; many rows are sent in batches of
// messages, each acknowledged on its own. One object is used from one thread at a time.
#include <cstdint>
#include <vector>

#include "platform/kernel_net_facts.h"
#include "platform/net_tables.h"

struct mnl_socket;

namespace tarvo {

class NetlinkNetTables : public NetTables {
 public:
  NetlinkNetTables() = default;
  ~NetlinkNetTables() override;
  NetlinkNetTables(const NetlinkNetTables&) = delete;
  NetlinkNetTables& operator=(const NetlinkNetTables&) = delete;

  // Opens the rtnetlink socket in the calling thread's network namespace; after a failure the
  // next call tries again.
  int Open() override;

  TableRead<AdapterRow> ReadAdapters() override;
  TableRead<ArpRow> ReadArpTable() override;
  TableRead<IpAddressRow> ReadAddressTable() override;
  TableRead<RouteRow> ReadRouteTable() override;

  int CreateRoute(const RouteRow& row) override;
  int DeleteRoute(const RouteRow& row) override;
  std::vector<int> CreateRoutes(const std::vector<RouteRow>& rows) override;
  std::vector<int> DeleteRoutes(const std::vector<RouteRow>& rows) override;

  // Every table, both families (netlink_machine_routes.cpp); each call uses a socket of its own.
  TableRead<MachineRoute> ReadMachineRoutes() override;
  int AddMachineRoute(const MachineRoute& route) override;
  int DeleteMachineRoute(const MachineRoute& route) override;
  std::optional<MachineRoute> RouteTo(const std::string& destination) override;

 private:
  enum Fact : unsigned { kLinks = 1, kAddresses = 2, kNeighbours = 4, kRoutes = 8 };
  // Reads the facts named by `which`; on failure sets status and error.
  bool ReadFacts(unsigned which, KernelNetFacts* facts, ReadStatus* status, int* error);
  // Sends one RTM_NEWROUTE or RTM_DELROUTE per row; one result per row.
  std::vector<int> WriteRoutes(const std::vector<RouteRow>& rows, bool create);

  mnl_socket* socket_ = nullptr;
  uint32_t portid_ = 0;
  uint32_t seq_ = 0;
};

}  // namespace tarvo
