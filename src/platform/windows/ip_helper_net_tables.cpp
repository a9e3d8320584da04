/*
 * Implements the network tables on Windows through IP Helper. Adapters, ARP entries, IPv4
 * addresses and routes are read into buffers sized by ReadInto and copied into portable rows, and
 * legacy IPv4 routes are created or deleted from those rows. Machine routes use the
 * family-independent forward table, converting between text addresses, interface aliases and
 * LUIDs. Windows statuses are mapped to errno values by ErrnoOfWindowsError, so callers compare
 * results against Linux-style numbers. An empty table reads as success with no rows.
 */
#include "platform/windows/ip_helper_net_tables.h"

// IP Helper needs the socket declarations first.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/kernel_numbers.h"
#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

// Asks a table function for its size, then for the table (again while the table grows between
// the two calls). Returns the Windows error code; `buffer` holds the table on success.
template <class Query>
unsigned long ReadInto(std::vector<unsigned char>& buffer, Query query) {
  ULONG size = 0;
  // A null buffer with size 0 asks only for the needed size.
  unsigned long status = query(nullptr, &size);
  // There are at most four retries; each failing call reports a new size, so a table that grows
  // between calls gets another try, and after that the last status is returned as is.
  for (int attempt = 0;
       attempt < 4 && (status == ERROR_INSUFFICIENT_BUFFER || status == ERROR_BUFFER_OVERFLOW);
       ++attempt) {
    // The assignment resizes the buffer to the reported size and zero-fills it before the next
    // query.
    buffer.assign(size, 0);
    status = query(buffer.data(), &size);
  }
  return status;
}

template <class Row>
TableRead<Row> Failed(unsigned long status) {
  // The failed read carries no rows, only ReadFailed and the mapped errno.
  TableRead<Row> read;
  read.status = ReadStatus::ReadFailed;
  read.error = ErrnoOfWindowsError(status);
  return read;
}

HardwareAddress HardwareOf(const unsigned char* bytes, unsigned long length) {
  HardwareAddress hardware;
  // Lengths beyond kMaxHardwareAddressLength are cut to it, so the copy never runs past the fixed
  // byte array.
  hardware.length =
      static_cast<uint32_t>(std::min<unsigned long>(length, kMaxHardwareAddressLength));
  std::copy_n(bytes, hardware.length, hardware.bytes.begin());
  return hardware;
}

std::vector<std::string> AddressTexts(const IP_ADDR_STRING* list) {
  std::vector<std::string> texts;
  for (; list; list = list->Next) {
    // Entries with empty text are skipped, so an adapter with no gateway gives an empty list.
    if (list->IpAddress.String[0]) texts.emplace_back(list->IpAddress.String);
  }
  return texts;
}

MIB_IPFORWARDROW ForwardRowOf(const RouteRow& row) {
  // Copies the portable row field by field into the legacy IPv4 row that the create and delete
  // calls take, the reverse of the copy in ReadRouteTable.
  MIB_IPFORWARDROW forward{};
  forward.dwForwardDest = row.destination;
  forward.dwForwardMask = row.mask;
  forward.dwForwardPolicy = row.policy;
  forward.dwForwardNextHop = row.next_hop;
  forward.dwForwardIfIndex = row.index;
  forward.dwForwardType = row.type;
  forward.dwForwardProto = row.protocol;
  forward.dwForwardAge = row.age;
  forward.dwForwardNextHopAS = row.next_hop_as;
  forward.dwForwardMetric1 = row.metric[0];
  forward.dwForwardMetric2 = row.metric[1];
  forward.dwForwardMetric3 = row.metric[2];
  forward.dwForwardMetric4 = row.metric[3];
  forward.dwForwardMetric5 = row.metric[4];
  return forward;
}

std::string AddressText(const SOCKADDR_INET& address) {
  char text[INET6_ADDRSTRLEN] = {};
  // Any family other than AF_INET6 is printed as IPv4.
  if (address.si_family == AF_INET6)
    inet_ntop(AF_INET6, &address.Ipv6.sin6_addr, text, sizeof text);
  else
    inet_ntop(AF_INET, &address.Ipv4.sin_addr, text, sizeof text);
  return text;
}

bool AddressOfText(int family, const std::string& text, SOCKADDR_INET& address) {
  // family is 4 or 6 as in MachineRoute, not an AF_ constant; anything but 6 is parsed as IPv4.
  // The output is zeroed first, so a failed parse leaves no stale bytes.
  address = {};
  if (family == 6) {
    address.si_family = AF_INET6;
    return inet_pton(AF_INET6, text.c_str(), &address.Ipv6.sin6_addr) == 1;
  }
  address.si_family = AF_INET;
  return inet_pton(AF_INET, text.c_str(), &address.Ipv4.sin_addr) == 1;
}

bool Unspecified(const SOCKADDR_INET& address) {
  if (address.si_family == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&address.Ipv6.sin6_addr);
  return address.Ipv4.sin_addr.s_addr == 0;
}

std::string AliasOf(const NET_LUID& luid) {
  wchar_t alias[NDIS_IF_MAX_STRING_SIZE + 1] = {};
  // A LUID with no alias gives empty text.
  if (ConvertInterfaceLuidToAlias(&luid, alias, NDIS_IF_MAX_STRING_SIZE + 1) != NO_ERROR) return {};
  return Utf8OfWide(alias);
}

// The row a machine route names: its family's destination, prefix, gateway, interface and metric.
int RowOf(const MachineRoute& route, MIB_IPFORWARD_ROW2& row) {
  // What InitializeIpForwardEntry sets (written out: Wine does not have the function).
  row = {};
  row.ValidLifetime = 0xffffffff;
  row.PreferredLifetime = 0xffffffff;
  row.Loopback = TRUE;
  row.AutoconfigureAddress = TRUE;
  row.Immortal = TRUE;
  row.Origin = NlroManual;
  // Only main-table routes in family 4 or 6 with a named device are accepted; anything else gives
  // EINVAL.
  if ((route.family != 4 && route.family != 6) || route.table != RT_TABLE_MAIN ||
      route.device.empty())
    return EINVAL;
  if (!AddressOfText(route.family, route.destination, row.DestinationPrefix.Prefix)) return EINVAL;
  // The prefix length must fit the family: 0 to 32 for IPv4, 0 to 128 for IPv6.
  if (route.prefix < 0 || route.prefix > (route.family == 6 ? 128 : 32)) return EINVAL;
  row.DestinationPrefix.PrefixLength = static_cast<UINT8>(route.prefix);
  if (route.gateway.empty()) {
    // With no gateway the next hop stays the zeroed unspecified address, and only its family is
    // set to match the destination.
    row.NextHop.si_family = row.DestinationPrefix.Prefix.si_family;
  } else if (!AddressOfText(route.family, route.gateway, row.NextHop)) {
    return EINVAL;
  }
  // The device is an interface alias; an unknown alias gives ENODEV.
  if (ConvertInterfaceAliasToLuid(WideOfUtf8(route.device).c_str(), &row.InterfaceLuid) != NO_ERROR)
    return ENODEV;
  row.Metric = route.metric;
  // Routes built here are marked with the management protocol, which ReadMachineRoutes reports
  // back as RTPROT_STATIC.
  row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT);
  return 0;
}

}  // namespace

int ErrnoOfWindowsError(unsigned long error) {
  // Both not-found codes map to ESRCH and both already-exists codes to EEXIST; for example,
  // deleting a route that is already gone gives ESRCH.
  switch (error) {
    case NO_ERROR:
      return 0;
    case ERROR_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return ESRCH;
    case ERROR_OBJECT_ALREADY_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
      return EPERM;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

TableRead<AdapterRow> IpHelperNetTables::ReadAdapters() {
  std::vector<unsigned char> buffer;
  const unsigned long status = ReadInto(buffer, [](unsigned char* data, ULONG* size) {
    return GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(data), size);
  });
  TableRead<AdapterRow> read;
  // ERROR_NO_DATA, or a success that returned no bytes, means there are no adapters, and this is
  // reported as a successful empty read.
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<AdapterRow>(status);
  // Adapter records form a list linked through Next inside the buffer, so the buffer must outlive
  // the loop.
  for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); info;
       info = info->Next) {
    AdapterRow row;
    row.name = info->AdapterName;
    row.description = info->Description;
    row.hardware = HardwareOf(info->Address, info->AddressLength);
    row.index = info->Index;
    row.type = info->Type;
    row.dhcp_enabled = info->DhcpEnabled != 0;
    for (const IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next) {
      // Each address keeps its mask alongside it; empty entries are skipped.
      if (a->IpAddress.String[0]) row.addresses.push_back({a->IpAddress.String, a->IpMask.String});
    }
    row.gateways = AddressTexts(&info->GatewayList);
    // DHCP servers are read only when DHCP is enabled; otherwise the list stays empty.
    if (row.dhcp_enabled) row.dhcp_servers = AddressTexts(&info->DhcpServer);
    // WINS servers are listed primary first, then secondary, and only when the adapter reports
    // WINS.
    if (info->HaveWins) {
      row.wins_servers = AddressTexts(&info->PrimaryWinsServer);
      for (const std::string& text : AddressTexts(&info->SecondaryWinsServer))
        row.wins_servers.push_back(text);
    }
    read.rows.push_back(std::move(row));
  }
  return read;
}

TableRead<ArpRow> IpHelperNetTables::ReadArpTable() {
  std::vector<unsigned char> buffer;
  const unsigned long status = ReadInto(buffer, [](unsigned char* data, ULONG* size) {
    // FALSE asks for the table unsorted.
    return GetIpNetTable(reinterpret_cast<MIB_IPNETTABLE*>(data), size, FALSE);
  });
  TableRead<ArpRow> read;
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<ArpRow>(status);
  const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
  // dwNumEntries rows follow the table header inside the buffer.
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_IPNETROW& entry = table->table[i];
    read.rows.push_back({entry.dwIndex, HardwareOf(entry.bPhysAddr, entry.dwPhysAddrLen),
                         entry.dwAddr, entry.dwType});
  }
  return read;
}

TableRead<IpAddressRow> IpHelperNetTables::ReadAddressTable() {
  std::vector<unsigned char> buffer;
  const unsigned long status = ReadInto(buffer, [](unsigned char* data, ULONG* size) {
    return GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(data), size, FALSE);
  });
  TableRead<IpAddressRow> read;
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<IpAddressRow>(status);
  const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_IPADDRROW& entry = table->table[i];
    read.rows.push_back(
        {entry.dwAddr, entry.dwIndex, entry.dwMask, entry.dwBCastAddr, entry.dwReasmSize});
  }
  // Rows are put in the order SortAddressRows gives before they are returned.
  SortAddressRows(read.rows);
  return read;
}

TableRead<RouteRow> IpHelperNetTables::ReadRouteTable() {
  std::vector<unsigned char> buffer;
  const unsigned long status = ReadInto(buffer, [](unsigned char* data, ULONG* size) {
    return GetIpForwardTable(reinterpret_cast<MIB_IPFORWARDTABLE*>(data), size, FALSE);
  });
  TableRead<RouteRow> read;
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<RouteRow>(status);
  const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_IPFORWARDROW& f = table->table[i];
    RouteRow row;
    row.destination = f.dwForwardDest;
    row.mask = f.dwForwardMask;
    row.policy = f.dwForwardPolicy;
    row.next_hop = f.dwForwardNextHop;
    row.index = f.dwForwardIfIndex;
    row.type = f.dwForwardType;
    row.protocol = f.dwForwardProto;
    row.age = f.dwForwardAge;
    row.next_hop_as = f.dwForwardNextHopAS;
    row.metric = {f.dwForwardMetric1, f.dwForwardMetric2, f.dwForwardMetric3, f.dwForwardMetric4,
                  f.dwForwardMetric5};
    read.rows.push_back(row);
  }
  // Rows are put in the order SortRouteRows gives before they are returned.
  SortRouteRows(read.rows);
  return read;
}

int IpHelperNetTables::CreateRoute(const RouteRow& row) {
  // Index 0 and any index that IsRefusedInterfaceIndex rejects give EINVAL before the system is
  // called.
  if (row.index == 0 || IsRefusedInterfaceIndex(row.index)) return EINVAL;
  MIB_IPFORWARDROW forward = ForwardRowOf(row);
  return ErrnoOfWindowsError(CreateIpForwardEntry(&forward));
}

int IpHelperNetTables::DeleteRoute(const RouteRow& row) {
  // The same index checks apply to deletion, so a refused interface is never touched.
  if (row.index == 0 || IsRefusedInterfaceIndex(row.index)) return EINVAL;
  MIB_IPFORWARDROW forward = ForwardRowOf(row);
  return ErrnoOfWindowsError(DeleteIpForwardEntry(&forward));
}

TableRead<MachineRoute> IpHelperNetTables::ReadMachineRoutes() {
  MIB_IPFORWARD_TABLE2* table = nullptr;
  // AF_UNSPEC returns IPv4 and IPv6 rows together in one system-allocated table, which is freed
  // with FreeMibTable after the copy.
  const unsigned long status = GetIpForwardTable2(AF_UNSPEC, &table);
  if (status != NO_ERROR) return Failed<MachineRoute>(status);
  TableRead<MachineRoute> read;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    MachineRoute route;
    // Anything that is not IPv6 is reported as family 4.
    route.family = row.DestinationPrefix.Prefix.si_family == AF_INET6 ? 6 : 4;
    route.destination = AddressText(row.DestinationPrefix.Prefix);
    route.prefix = row.DestinationPrefix.PrefixLength;
    // An unspecified next hop leaves gateway empty, which marks the route as link-scoped below.
    if (!Unspecified(row.NextHop)) route.gateway = AddressText(row.NextHop);
    route.device = AliasOf(row.InterfaceLuid);
    route.metric = row.Metric;
    // Only routes with the management protocol are reported as static; every other origin is
    // reported as a kernel route.
    route.protocol = row.Protocol == MIB_IPPROTO_NETMGMT ? RTPROT_STATIC : RTPROT_KERNEL;
    route.scope = route.gateway.empty() ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
    read.rows.push_back(std::move(route));
  }
  FreeMibTable(table);
  return read;
}

int IpHelperNetTables::AddMachineRoute(const MachineRoute& route) {
  MIB_IPFORWARD_ROW2 row;
  // A nonzero errno from RowOf is returned as is, before any system call.
  if (int refused = RowOf(route, row)) return refused;
  return ErrnoOfWindowsError(CreateIpForwardEntry2(&row));
}

int IpHelperNetTables::DeleteMachineRoute(const MachineRoute& route) {
  MIB_IPFORWARD_ROW2 row;
  // Deletion builds the row the same way RowOf does for adding, from the family, destination,
  // prefix, gateway, device and metric.
  if (int refused = RowOf(route, row)) return refused;
  return ErrnoOfWindowsError(DeleteIpForwardEntry2(&row));
}

}  // namespace tarvo
