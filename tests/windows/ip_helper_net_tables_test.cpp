// The machine's tables through IP Helper (under Wine, the Linux machine's own tables).
#include "platform/windows/ip_helper_net_tables.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarvo {
namespace {

TEST(IpHelperNetTablesTest, TablesReadSortedAndBadRoutesAreRefused) {
  IpHelperNetTables tables;
  // Open reports success as 0.
  ASSERT_EQ(tables.Open(), 0);
  TableRead<RouteRow> routes = tables.ReadRouteTable();
  ASSERT_EQ(routes.status, ReadStatus::Ok) << routes.error;
  ASSERT_FALSE(routes.rows.empty());
  // The route table already comes back in SortRouteRows order, so sorting a copy must leave it
  // unchanged.
  std::vector<RouteRow> sorted = routes.rows;
  SortRouteRows(sorted);
  EXPECT_EQ(sorted, routes.rows);
  for (const RouteRow& row : routes.rows) {
    EXPECT_NE(row.index, 0u);
    EXPECT_EQ(row.destination & row.mask, row.destination) << DottedText(row.destination);
  }

  TableRead<IpAddressRow> addresses = tables.ReadAddressTable();
  ASSERT_EQ(addresses.status, ReadStatus::Ok) << addresses.error;
  bool loopback = false;
  for (const IpAddressRow& row : addresses.rows)
    loopback = loopback || row.address == MakeAddressValue(127, 0, 0, 1);
  EXPECT_TRUE(loopback);
  EXPECT_EQ(tables.ReadAdapters().status, ReadStatus::Ok);
  EXPECT_EQ(tables.ReadArpTable().status, ReadStatus::Ok);

  // Never sent to the system: index 0 and the route steps' sentinels.
  RouteRow refused;
  refused.destination = MakeAddressValue(192, 0, 2, 1);
  refused.mask = MaskOfPrefix(32);
  // The destination is a valid /32, so each EINVAL from CreateRoute and DeleteRoute comes from the
  // interface index alone.
  for (uint32_t index : {0u, kInterfaceNotFound, kVpnInterfaceUnset}) {
    refused.index = index;
    EXPECT_EQ(tables.CreateRoute(refused), EINVAL);
    EXPECT_EQ(tables.DeleteRoute(refused), EINVAL);
  }
}

TEST(IpHelperNetTablesTest, RoutesOfBothFamiliesReadAndUnsafeOnesAreRefused) {
  IpHelperNetTables tables;
  TableRead<MachineRoute> routes = tables.ReadMachineRoutes();
  ASSERT_EQ(routes.status, ReadStatus::Ok) << routes.error;
  ASSERT_FALSE(routes.rows.empty());
  for (const MachineRoute& route : routes.rows) {
    EXPECT_TRUE(route.family == 4 || route.family == 6);
    // The prefix must fit its family: at most 32 bits for IPv4 and 128 for IPv6.
    EXPECT_LE(route.prefix, route.family == 6 ? 128 : 32);
    EXPECT_FALSE(route.destination.empty());
  }

  // Refused before the system is asked: another table, no device, a bad address or prefix.
  MachineRoute route;
  route.destination = "192.0.2.1";
  route.prefix = 32;
  route.device = "no such interface";
  // Each variant changes one field of the same route, so its EINVAL points at that field alone.
  MachineRoute otherTable = route;
  otherTable.table = 100;
  MachineRoute noDevice = route;
  noDevice.device.clear();
  MachineRoute badAddress = route;
  // 300 is out of range for an octet.
  badAddress.destination = "192.0.2.300";
  MachineRoute badPrefix = route;
  badPrefix.prefix = 33;
  MachineRoute sixAsFour = route;
  // An IPv6 text in a route whose other fields, prefix 32 among them, were set up for IPv4.
  sixAsFour.destination = "2001:db8::1";
  for (const MachineRoute& refused : {otherTable, noDevice, badAddress, badPrefix, sixAsFour}) {
    EXPECT_EQ(tables.AddMachineRoute(refused), EINVAL) << MachineRouteText(refused);
    EXPECT_EQ(tables.DeleteMachineRoute(refused), EINVAL) << MachineRouteText(refused);
  }
  // The unchanged route passes every check and fails only because its device is not found, giving
  // ENODEV instead of EINVAL.
  EXPECT_EQ(tables.AddMachineRoute(route), ENODEV);
}

}  // namespace
}  // namespace tarvo
