#pragma once
// What the Linux kernel knows about links, IPv4 addresses, neighbours and main-table routes, and
// how those facts become the rows of NetTables (and a route row becomes a kernel route again).
// Both the rtnetlink backend and the in-memory simulation keep their state as these facts and go
// through the functions below, so they follow the same rules.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net_tables.h"

namespace tarvo {

struct LinkFact {
  uint32_t index = 0;
  std::string name;
  uint16_t arphrd = 0;  // ARPHRD_* link type
  std::string kind;     // rtnetlink link kind ("veth", "tun", "vlan", ...), empty when none
  std::string alias;    // interface alias, empty when none
  HardwareAddress hardware;
};

struct AddressFact {
  uint32_t index = 0;
  AddressValue address = 0;
  AddressValue peer = 0;  // the other end on a point-to-point link, else equal to `address`
  int prefix_length = 32;
  bool has_broadcast = false;
  bool permanent = true;  // false when the address has a finite lifetime (leased)
};

struct NeighbourFact {
  uint32_t index = 0;
  AddressValue address = 0;
  HardwareAddress hardware;
  uint16_t state = 0;  // NUD_* bits
};

struct RouteFact {
  AddressValue destination = 0;
  int prefix_length = 0;
  uint8_t tos = 0;
  uint32_t priority = 0;
  uint32_t oif = 0;
  std::optional<AddressValue> gateway;  // none: the route goes straight onto the interface
  AddressValue prefsrc = 0;             // 0 when the route names no preferred source
  uint8_t protocol = 0;                 // RTPROT_*
  uint8_t type = 0;                     // RTN_*
  uint8_t scope = 0;                    // RT_SCOPE_*
};

struct KernelNetFacts {
  std::vector<LinkFact> links;
  std::vector<AddressFact> addresses;  // IPv4 only
  std::vector<NeighbourFact> neighbours;
  std::vector<RouteFact> routes;  // main table, IPv4 only
};

// Single mappings (documented in the .cpp where each is made).
uint32_t InterfaceTypeOfLink(const LinkFact& link);
uint32_t ArpTypeOfState(uint16_t nud_state);
uint32_t RouteTypeOfRoute(const RouteFact& route);
uint32_t RouteProtocolOfKernel(uint8_t rtprot);
uint8_t KernelProtocolOfRoute(uint32_t protocol);

// The four tables as rows.
std::vector<AdapterRow> AdapterRowsOf(const KernelNetFacts& facts);
std::vector<ArpRow> ArpRowsOf(const KernelNetFacts& facts);
std::vector<IpAddressRow> AddressRowsOf(const KernelNetFacts& facts);
std::vector<RouteRow> RouteRowsOf(const KernelNetFacts& facts);

// The kernel route a row asks for. `addresses` are the machine's IPv4 addresses, to tell a next
// hop that is the interface's own address (then the route has no gateway). Returns 0 and fills
// `route`, or the errno value the request must fail with: ENODEV for interface 0 and the
// sentinel indexes, EINVAL for a mask with holes or a destination with bits outside its mask.
int KernelRouteOfRow(const RouteRow& row, const std::vector<AddressFact>& addresses,
                     bool for_delete, RouteFact* route);

}  // namespace tarvo
