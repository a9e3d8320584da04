#pragma once
// The machine's IPv4 tables through IP Helper: adapters (GetAdaptersInfo), the ARP cache
// (GetIpNetTable), the address table (GetIpAddrTable) and the routing table (GetIpForwardTable),
// and route rows created and deleted with CreateIpForwardEntry / DeleteIpForwardEntry; routes of
// both families with GetIpForwardTable2 / CreateIpForwardEntry2 / DeleteIpForwardEntry2 (a
// route's device is its interface alias, its table the main one).
#include "platform/net_tables.h"

namespace tarvo {

class IpHelperNetTables : public NetTables {
 public:
  int Open() override { return 0; }
  TableRead<AdapterRow> ReadAdapters() override;
  TableRead<ArpRow> ReadArpTable() override;
  TableRead<IpAddressRow> ReadAddressTable() override;
  TableRead<RouteRow> ReadRouteTable() override;
  int CreateRoute(const RouteRow& row) override;
  int DeleteRoute(const RouteRow& row) override;
  TableRead<MachineRoute> ReadMachineRoutes() override;
  int AddMachineRoute(const MachineRoute& route) override;
  int DeleteMachineRoute(const MachineRoute& route) override;
};

// The errno value nearest to a Windows error code (EIO for those without one).
int ErrnoOfWindowsError(unsigned long error);

}  // namespace tarvo
