#include "platform/windows/ip_helper_net_tables.h"

// IP Helper needs the socket declarations first.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarvo {

namespace {

// Asks a table function for its size, then for the table (again while the table grows between
// the two calls). Returns the Windows error code; `buffer` holds the table on success.
template <class Query>
unsigned long ReadInto(std::vector<unsigned char>& buffer, Query query) {
  ULONG size = 0;
  unsigned long status = query(nullptr, &size);
  for (int attempt = 0;
       attempt < 4 && (status == ERROR_INSUFFICIENT_BUFFER || status == ERROR_BUFFER_OVERFLOW);
       ++attempt) {
    buffer.assign(size, 0);
    status = query(buffer.data(), &size);
  }
  return status;
}

template <class Row>
TableRead<Row> Failed(unsigned long status) {
  TableRead<Row> read;
  read.status = ReadStatus::ReadFailed;
  read.error = ErrnoOfWindowsError(status);
  return read;
}

HardwareAddress HardwareOf(const unsigned char* bytes, unsigned long length) {
  HardwareAddress hardware;
  hardware.length =
      static_cast<uint32_t>(std::min<unsigned long>(length, kMaxHardwareAddressLength));
  std::copy_n(bytes, hardware.length, hardware.bytes.begin());
  return hardware;
}

std::vector<std::string> AddressTexts(const IP_ADDR_STRING* list) {
  std::vector<std::string> texts;
  for (; list; list = list->Next) {
    if (list->IpAddress.String[0]) texts.emplace_back(list->IpAddress.String);
  }
  return texts;
}

MIB_IPFORWARDROW ForwardRowOf(const RouteRow& row) {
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

}  // namespace

int ErrnoOfWindowsError(unsigned long error) {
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
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<AdapterRow>(status);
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
      if (a->IpAddress.String[0]) row.addresses.push_back({a->IpAddress.String, a->IpMask.String});
    }
    row.gateways = AddressTexts(&info->GatewayList);
    if (row.dhcp_enabled) row.dhcp_servers = AddressTexts(&info->DhcpServer);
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
    return GetIpNetTable(reinterpret_cast<MIB_IPNETTABLE*>(data), size, FALSE);
  });
  TableRead<ArpRow> read;
  if (status == ERROR_NO_DATA || (status == NO_ERROR && buffer.empty())) return read;
  if (status != NO_ERROR) return Failed<ArpRow>(status);
  const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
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
  SortRouteRows(read.rows);
  return read;
}

int IpHelperNetTables::CreateRoute(const RouteRow& row) {
  if (row.index == 0 || IsRefusedInterfaceIndex(row.index)) return EINVAL;
  MIB_IPFORWARDROW forward = ForwardRowOf(row);
  return ErrnoOfWindowsError(CreateIpForwardEntry(&forward));
}

int IpHelperNetTables::DeleteRoute(const RouteRow& row) {
  if (row.index == 0 || IsRefusedInterfaceIndex(row.index)) return EINVAL;
  MIB_IPFORWARDROW forward = ForwardRowOf(row);
  return ErrnoOfWindowsError(DeleteIpForwardEntry(&forward));
}

}  // namespace tarvo
