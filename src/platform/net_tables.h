#pragma once
// The machine's IPv4 network tables as plain value rows: adapters, the ARP cache, the address
// table and the main routing table, plus creating and deleting one route row. The text listings
// in net/ are built from these rows whatever backend supplies them (rtnetlink on Linux, or the
// in-memory simulation).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// IPv4 address with the first dotted octet in the lowest byte: 1.2.3.4 is 0x04030201.
using AddressValue = uint32_t;

AddressValue MakeAddressValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
// Octet `n` (0 = first dotted octet) of an address value.
inline uint8_t Octet(AddressValue value, int n) {
  return static_cast<uint8_t>(value >> (8 * n));
}
// The address read as a number in dotted order (1.2.3.4 -> 0x01020304), for sorting.
uint32_t DottedOrder(AddressValue value);
// Mask value of a prefix length (0..32), and the prefix length of a contiguous mask.
AddressValue MaskOfPrefix(int prefix_length);
std::optional<int> PrefixOfMask(AddressValue mask);
// Plain dotted text ("192.168.1.1").
std::string DottedText(AddressValue value);

// Longest hardware address a row carries; longer link-layer addresses are cut to this.
inline constexpr std::size_t kMaxHardwareAddressLength = 8;

struct HardwareAddress {
  std::array<uint8_t, kMaxHardwareAddressLength> bytes{};
  uint32_t length = 0;
  bool operator==(const HardwareAddress&) const = default;
};

// One address of an adapter, as the platform's own dotted texts.
struct AdapterAddress {
  std::string address;
  std::string mask;
};

struct AdapterRow {
  std::string name;  // the adapter's registry name (see AdapterRegistryName)
  std::string description;
  HardwareAddress hardware;
  uint32_t index = 0;
  uint32_t type = 0;  // IANA interface type number
  bool dhcp_enabled = false;
  std::vector<AdapterAddress> addresses;  // may be empty: the listing then shows 0.0.0.0/0.0.0.0
  std::vector<std::string> gateways;      // dotted texts, first = the adapter's default gateway
  std::vector<std::string> dhcp_servers;
  std::vector<std::string> wins_servers;
  std::vector<std::string> dns_servers;
};

// ARP entry types.
enum : uint32_t { kArpOther = 1, kArpInvalid = 2, kArpDynamic = 3, kArpStatic = 4 };

struct ArpRow {
  uint32_t index = 0;
  HardwareAddress hardware;
  AddressValue address = 0;
  uint32_t type = 0;
};

struct IpAddressRow {
  AddressValue address = 0;
  uint32_t index = 0;
  AddressValue mask = 0;
  uint32_t broadcast = 0;        // 1 when the address has a broadcast address, else 0
  uint32_t reassembly_size = 0;  // largest datagram reassembled from fragments
};

// Route types and the protocols the route steps set.
enum : uint32_t {
  kRouteTypeOther = 1,
  kRouteTypeInvalid = 2,
  kRouteTypeLocal = 3,
  kRouteTypeRemote = 4
};
enum : uint32_t { kRouteProtoOther = 1, kRouteProtoLocal = 2, kRouteProtoNetmgmt = 3 };

struct RouteRow {
  AddressValue destination = 0;
  AddressValue mask = 0;
  uint32_t policy = 0;
  AddressValue next_hop = 0;
  uint32_t index = 0;
  uint32_t type = 0;
  uint32_t protocol = 0;
  uint32_t age = 0;
  uint32_t next_hop_as = 0;
  std::array<uint32_t, 5> metric{};  // metric[0] is metric 1
  bool operator==(const RouteRow&) const = default;
};

// How a table read ended. QueryFailed: the table could not even be asked for (the listings of
// addresses and routes then stay empty); ReadFailed: the read itself failed (the listings show
// the error's message). `error` is an errno value in both cases.
enum class ReadStatus { Ok, QueryFailed, ReadFailed };

template <class Row>
struct TableRead {
  ReadStatus status = ReadStatus::Ok;
  int error = 0;
  std::vector<Row> rows;
};

// A route of any table and either family, with every attribute that tells two routes apart:
// what the client journals before it deletes or adds a route, and what it matches on when it
// takes its own route away again.
struct MachineRoute {
  int family = 4;                       // 4 or 6
  uint32_t table = 254;                 // the main table
  std::string destination = "0.0.0.0";  // address text of the family
  int prefix = 0;
  std::string gateway;  // empty: straight onto the device
  std::string device;   // interface name; empty when none
  uint32_t metric = 0;
  uint32_t protocol = 0;  // RTPROT_*
  uint32_t scope = 0;     // RT_SCOPE_*
  std::string source;     // preferred source; empty when none
  uint32_t type = 1;      // RTN_*: 1 unicast
  uint32_t tos = 0;
  bool operator==(const MachineRoute&) const = default;
  bool IsDefault() const { return prefix == 0; }
};

// The IPv4 host route to `destination` that goes the way `way` goes (its gateway and device), as
// the client adds one: static, in the main table, on the link when there is no gateway.
MachineRoute HostRouteAlong(const std::string& destination, const MachineRoute& way);

// One line of text ("inet table 254 dst 0.0.0.0/0 via 192.168.1.1 dev eth0 metric 100 proto 16
// scope 0 src 192.168.1.100 type 1 tos 0"), and back. Reading checks every value (addresses of
// the family, a gateway that is a unicast address, a plain interface name, numbers in range);
// anything else reads as nothing.
std::string MachineRouteText(const MachineRoute& route);
std::optional<MachineRoute> MachineRouteOfText(std::string_view text);

class NetTables {
 public:
  virtual ~NetTables() = default;

  // Makes the backend ready; later calls give the first answer again. 0 when ready, else an
  // errno value.
  virtual int Open() = 0;

  // Adapters in the platform's order; the loopback is not an adapter.
  virtual TableRead<AdapterRow> ReadAdapters() = 0;
  // ARP cache in the platform's order.
  virtual TableRead<ArpRow> ReadArpTable() = 0;
  // Sorted ascending by address (dotted order).
  virtual TableRead<IpAddressRow> ReadAddressTable() = 0;
  // The main IPv4 routing table, sorted ascending by destination, then mask, metric 1,
  // interface and next hop, so a default route is the first row whenever one exists.
  virtual TableRead<RouteRow> ReadRouteTable() = 0;

  // Creates / deletes the route a row describes. 0 on success, else an errno value. A next hop
  // that is 0.0.0.0 or an address of the row's interface makes a route straight onto that
  // interface (no gateway). Interface index 0 and the sentinel indexes below are refused.
  virtual int CreateRoute(const RouteRow& row) = 0;
  virtual int DeleteRoute(const RouteRow& row) = 0;

  // The same for many rows, in order, one result per row; backends may send them together.
  virtual std::vector<int> CreateRoutes(const std::vector<RouteRow>& rows);
  virtual std::vector<int> DeleteRoutes(const std::vector<RouteRow>& rows);

  // Routes of every table and both families (the local table and cached routes left out).
  // Backends without them answer QueryFailed with ENOSYS.
  virtual TableRead<MachineRoute> ReadMachineRoutes();
  // Adds a route exactly as described (EEXIST when the table already holds one like it).
  virtual int AddMachineRoute(const MachineRoute& route);
  // The same for many routes, in order, one result per route; backends may send them together.
  virtual std::vector<int> AddMachineRoutes(const std::vector<MachineRoute>& routes);
  // Deletes the route with every one of these attributes; ESRCH when there is none.
  virtual int DeleteMachineRoute(const MachineRoute& route);
  // The route the kernel itself chooses for an IPv4 destination (as `ip route get` answers),
  // given back as the host route that would send the destination the same way: destination/32,
  // the chosen gateway (or none), device and preferred source, main table. Nothing when the
  // destination is unreachable or the backend cannot ask.
  virtual std::optional<MachineRoute> RouteTo(const std::string& destination);
};

// Interface indexes the route steps use for "not found"; routes on them are always refused.
inline constexpr uint32_t kInterfaceNotFound = 65540;
inline constexpr uint32_t kVpnInterfaceUnset = 65540000;
bool IsRefusedInterfaceIndex(uint32_t index);

// Largest datagram the IPv4 stack reassembles.
inline constexpr uint32_t kReassemblySize = 65535;

// The rows' own sort orders (see ReadAddressTable and ReadRouteTable).
void SortAddressRows(std::vector<IpAddressRow>& rows);
void SortRouteRows(std::vector<RouteRow>& rows);

// An adapter's name as Windows keeps its TCP/IP settings: its GUID in braces,
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" of hexadecimal digits.
bool IsAdapterGuid(std::string_view name);

// An adapter's registry name: the name under which its TCP/IP values are kept in the settings
// store, and by which the DNS applier finds the interface again. It is the kernel interface
// name ("eth0", "ppp0"), with every character outside [A-Za-z0-9._@+:-] and every "%" written
// as "%XX" (upper-case hex), so that the name never holds the listing's "|" separator or the
// settings store's "\" key separator. Interface names are case-sensitive while settings keys
// are not; names differing only in case share their values.
std::string AdapterRegistryName(std::string_view interface_name);
// The interface name back (a Windows adapter's GUID is its own); empty when the text is not a
// registry name made above.
std::optional<std::string> InterfaceNameOfRegistryName(std::string_view registry_name);

}  // namespace tarvo
