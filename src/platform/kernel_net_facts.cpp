#include "platform/kernel_net_facts.h"

#include "platform/kernel_numbers.h"

#include <algorithm>
#include <cerrno>

namespace tarvo {

// Link type -> IANA interface type number (the adapter listing's type table). Ethernet-framed
// links are Ethernet (6) whatever carries them (wired, wireless, veth, bridge), except VLANs
// (L2_VLAN, 135); the kernel's loopback is softwareLoopback (24); PPP links are PPP (23); links
// without any link layer (TUN devices, ARPHRD_NONE) and the IP-in-IP family of tunnels are
// tunnel (131); types without an entry are Other (1).
uint32_t InterfaceTypeOfLink(const LinkFact& link) {
  if (link.arphrd == ARPHRD_ETHER && link.kind == "vlan") return 135;
  switch (link.arphrd) {
    case ARPHRD_ETHER:
      return 6;
    case ARPHRD_IEEE802:
    case ARPHRD_IEEE802_TR:
      return 9;
    case ARPHRD_FDDI:
      return 15;
    case ARPHRD_PPP:
      return 23;
    case ARPHRD_LOOPBACK:
      return 24;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
      return 28;
    case ARPHRD_FRAD:
    case ARPHRD_DLCI:
      return 32;
    case ARPHRD_ARCNET:
      return 35;
    case ARPHRD_ATM:
      return 37;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_RADIOTAP:
      return 71;
    case ARPHRD_HDLC:
    case ARPHRD_RAWHDLC:
      return 118;
    case ARPHRD_NONE:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
      return 131;
    case ARPHRD_IEEE1394:
      return 144;
    default:
      return 1;
  }
}

// Neighbour state -> ARP entry type: entries the kernel keeps for good (PERMANENT) or on links
// without address resolution (NOARP) are Static (4); entries learnt from the wire, whether
// confirmed or being re-checked (REACHABLE, STALE, DELAY, PROBE), are Dynamic (3); entries still
// being resolved or whose resolution failed (INCOMPLETE, FAILED) are Invalid (2); anything else
// is Other (1).
uint32_t ArpTypeOfState(uint16_t nud_state) {
  if (nud_state & (NUD_PERMANENT | NUD_NOARP)) return kArpStatic;
  if (nud_state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return kArpDynamic;
  if (nud_state & (NUD_INCOMPLETE | NUD_FAILED)) return kArpInvalid;
  return kArpOther;
}

// Route kind -> route type: a unicast route through a gateway is "remote" (4), one straight onto
// its interface is "local" (3); routes that drop or refuse traffic (blackhole, unreachable,
// prohibit, throw) are "invalid" (2); any other kind is "other" (1).
uint32_t RouteTypeOfRoute(const RouteFact& route) {
  switch (route.type) {
    case RTN_UNICAST:
      return route.gateway ? kRouteTypeRemote : kRouteTypeLocal;
    case RTN_BLACKHOLE:
    case RTN_UNREACHABLE:
    case RTN_PROHIBIT:
    case RTN_THROW:
      return kRouteTypeInvalid;
    default:
      return kRouteTypeOther;
  }
}

// Route origin -> protocol number of the listing's protocol table: routes the kernel makes for
// its own addresses are LOCAL (2); routes an administrator or a tool added (`ip route`, which
// marks them "boot") are NETMGMT (3); ICMP redirects and router advertisements ICMP (4); routes
// from a configuration file ("static") STATIC (17); from DHCP BOOTP (15); routing daemons by
// their protocol (RIP 8, IS-IS 9, OSPF 13, BGP 14); every other origin OTHER (1).
uint32_t RouteProtocolOfKernel(uint8_t rtprot) {
  switch (rtprot) {
    case RTPROT_KERNEL:
      return kRouteProtoLocal;
    case RTPROT_BOOT:
      return kRouteProtoNetmgmt;
    case RTPROT_REDIRECT:
    case RTPROT_RA:
      return 4;
    case RTPROT_STATIC:
      return 17;
    case RTPROT_DHCP:
      return 15;
    case RTPROT_RIP:
      return 8;
    case RTPROT_ISIS:
      return 9;
    case RTPROT_OSPF:
      return 13;
    case RTPROT_BGP:
      return 14;
    default:
      return kRouteProtoOther;
  }
}

// Protocol number -> origin of a route the client creates: the reverse of the mapping above,
// where it has one, so a row copied from the table is created with the origin it came with.
// OTHER becomes "unspecified"; LOCAL and the numbers without a kernel origin become "boot", the
// origin of administrator-made routes (a created route is never the kernel's own).
uint8_t KernelProtocolOfRoute(uint32_t protocol) {
  switch (protocol) {
    case kRouteProtoOther:
      return RTPROT_UNSPEC;
    case 4:
      return RTPROT_REDIRECT;
    case 17:
      return RTPROT_STATIC;
    case 15:
      return RTPROT_DHCP;
    case 8:
      return RTPROT_RIP;
    case 9:
      return RTPROT_ISIS;
    case 13:
      return RTPROT_OSPF;
    case 14:
      return RTPROT_BGP;
    default:
      return RTPROT_BOOT;
  }
}

namespace {

const AddressFact* FirstAddressOf(const KernelNetFacts& facts, uint32_t index) {
  for (const AddressFact& a : facts.addresses)
    if (a.index == index) return &a;
  return nullptr;
}

// The next hop a route row shows: its gateway; for a route straight onto its interface, the
// route's preferred source address or else the interface's first address (the machine's own
// end, as the routing table of a point-to-point link reads), or 0.0.0.0 when it has none.
AddressValue NextHopOf(const KernelNetFacts& facts, const RouteFact& route) {
  if (route.gateway) return *route.gateway;
  if (route.prefsrc) return route.prefsrc;
  const AddressFact* own = FirstAddressOf(facts, route.oif);
  return own ? own->address : 0;
}

std::vector<std::string> GatewaysOf(const KernelNetFacts& facts, uint32_t index) {
  std::vector<const RouteFact*> defaults;
  for (const RouteFact& r : facts.routes)
    if (r.prefix_length == 0 && r.oif == index && r.type == RTN_UNICAST) defaults.push_back(&r);
  std::stable_sort(defaults.begin(), defaults.end(), [](const RouteFact* a, const RouteFact* b) {
    return a->priority < b->priority;
  });
  std::vector<std::string> out;
  for (const RouteFact* r : defaults) out.push_back(DottedText(NextHopOf(facts, *r)));
  return out;
}

}  // namespace

// Link -> adapter row. The loopback is not an adapter. The registry name is made from the kernel
// name (AdapterRegistryName); the description is the interface alias, or the kernel name when it
// has none. DHCP counts as enabled when one of the link's IPv4 addresses is leased (has a finite
// lifetime), as addresses from a DHCP client are. The gateways are the next hops of the main
// table's default routes on the link, lowest metric first. DHCP, WINS and DNS servers are not
// known to the kernel and stay empty.
std::vector<AdapterRow> AdapterRowsOf(const KernelNetFacts& facts) {
  std::vector<AdapterRow> rows;
  for (const LinkFact& link : facts.links) {
    if (link.arphrd == ARPHRD_LOOPBACK) continue;
    AdapterRow row;
    row.name = AdapterRegistryName(link.name);
    row.description = link.alias.empty() ? link.name : link.alias;
    row.hardware = link.hardware;
    row.index = link.index;
    row.type = InterfaceTypeOfLink(link);
    for (const AddressFact& a : facts.addresses) {
      if (a.index != link.index) continue;
      row.addresses.push_back({DottedText(a.address), DottedText(MaskOfPrefix(a.prefix_length))});
      if (!a.permanent) row.dhcp_enabled = true;
    }
    row.gateways = GatewaysOf(facts, link.index);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ArpRow> ArpRowsOf(const KernelNetFacts& facts) {
  std::vector<ArpRow> rows;
  for (const NeighbourFact& n : facts.neighbours)
    rows.push_back({n.index, n.hardware, n.address, ArpTypeOfState(n.state)});
  return rows;
}

// Address -> address row: the broadcast value is 1 when the address has a broadcast address
// (IFA_BROADCAST), 0 otherwise (point-to-point and host addresses); the reassembly size is the
// stack's fixed 65535.
std::vector<IpAddressRow> AddressRowsOf(const KernelNetFacts& facts) {
  std::vector<IpAddressRow> rows;
  for (const AddressFact& a : facts.addresses)
    rows.push_back({a.address, a.index, MaskOfPrefix(a.prefix_length), a.has_broadcast ? 1u : 0u,
                    kReassemblySize});
  SortAddressRows(rows);
  return rows;
}

// Route -> route row: destination and prefix length give destination and mask; the TOS is the
// policy; the route's priority is metric 1 (metrics 2-5 are 0); the kernel keeps no route age
// and no next-hop AS number (both 0).
std::vector<RouteRow> RouteRowsOf(const KernelNetFacts& facts) {
  std::vector<RouteRow> rows;
  rows.reserve(facts.routes.size());
  for (const RouteFact& r : facts.routes) {
    RouteRow row;
    row.destination = r.destination;
    row.mask = MaskOfPrefix(r.prefix_length);
    row.policy = r.tos;
    row.next_hop = NextHopOf(facts, r);
    row.index = r.oif;
    row.type = RouteTypeOfRoute(r);
    row.protocol = RouteProtocolOfKernel(r.protocol);
    row.metric[0] = r.priority;
    rows.push_back(row);
  }
  SortRouteRows(rows);
  return rows;
}

int KernelRouteOfRow(const RouteRow& row, const std::vector<AddressFact>& addresses,
                     bool for_delete, RouteFact* route) {
  if (IsRefusedInterfaceIndex(row.index)) return ENODEV;
  std::optional<int> prefix = PrefixOfMask(row.mask);
  if (!prefix || (row.destination & ~row.mask) != 0) return EINVAL;
  bool own_address = row.next_hop == 0;
  for (const AddressFact& a : addresses)
    if (a.index == row.index && a.address == row.next_hop) own_address = true;
  RouteFact r;
  r.destination = row.destination;
  r.prefix_length = *prefix;
  r.tos = static_cast<uint8_t>(row.policy);
  r.priority = row.metric[0];
  r.oif = row.index;
  if (!own_address) r.gateway = row.next_hop;
  if (for_delete) {
    // Any origin, kind and scope: the row copied from the table names the route by its
    // destination, TOS, priority, interface and gateway.
    r.protocol = RTPROT_UNSPEC;
    r.type = RTN_UNSPEC;
    r.scope = RT_SCOPE_NOWHERE;
  } else {
    r.protocol = KernelProtocolOfRoute(row.protocol);
    r.type = RTN_UNICAST;
    r.scope = own_address ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
  }
  *route = r;
  return 0;
}

}  // namespace tarvo
