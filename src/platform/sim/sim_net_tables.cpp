/*
 * Holds a simulated machine as kernel facts (links, addresses, neighbours, routes) under one mutex
 * and serves it through the NetTables interface. Reads turn the facts into table rows unless a
 * failure has been injected. Route changes check what the kernel would check before touching the
 * route list. Builder methods add links and addresses, and each address brings its own subnet or
 * peer route; removing a link drops everything tied to its index. Counters record every create and
 * delete attempt, refused ones included.
 */
#include "platform/sim/sim_net_tables.h"

#include "platform/kernel_numbers.h"
#include "util/inet.h"

#include <algorithm>
#include <cerrno>

namespace tarvo {

AddressValue SimAddress(const std::string& dotted) {
  in_addr parsed{};
  if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&parsed.s_addr);
  return MakeAddressValue(bytes[0], bytes[1], bytes[2], bytes[3]);
}

namespace {

// Copies the given bytes to the front of hw.bytes and records their count as the length.
HardwareAddress Mac(std::initializer_list<uint8_t> bytes) {
  HardwareAddress hw;
  std::copy(bytes.begin(), bytes.end(), hw.bytes.begin());
  hw.length = static_cast<uint32_t>(bytes.size());
  return hw;
}

constexpr uint32_t kDefaultRouteMetric = 100;

bool InSubnet(AddressValue address, AddressValue network, int prefix_length) {
  AddressValue mask = MaskOfPrefix(prefix_length);
  return (address & mask) == (network & mask);
}

}  // namespace

// Leaves every fact list empty and next_index_ at 1, so the test's first AddLink gets index 1.
SimNetTables::SimNetTables(Empty) {}

SimNetTables::SimNetTables() {
  uint32_t lo = AddLink("lo", ARPHRD_LOOPBACK, Mac({0, 0, 0, 0, 0, 0}));
  // Pushed directly rather than through AddAddress, so loopback gets no subnet route.
  facts_.addresses.push_back(
      {lo, SimAddress("127.0.0.1"), SimAddress("127.0.0.1"), 8, false, true});
  uint32_t eth = AddLink(kEthernetName, ARPHRD_ETHER, Mac({0x52, 0x54, 0x00, 0x12, 0x34, 0x56}));
  AddAddress(eth, SimAddress(kEthernetAddress), 24, /*leased=*/true);
  facts_.routes.back().priority = kDefaultRouteMetric;
  AddNeighbour(eth, SimAddress(kGatewayAddress), Mac({0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF}),
               NUD_REACHABLE);
  // The default route keeps RouteFact's default destination and prefix. It goes through the
  // gateway, which the subnet route above makes reachable.
  RouteFact def;
  def.oif = eth;
  def.gateway = SimAddress(kGatewayAddress);
  def.priority = kDefaultRouteMetric;
  def.protocol = RTPROT_DHCP;
  def.type = RTN_UNICAST;
  def.scope = RT_SCOPE_UNIVERSE;
  facts_.routes.push_back(def);
}

// Returns the error injected by FailOpen, or 0 when none has been injected.
int SimNetTables::Open() {
  std::lock_guard lock(mutex_);
  return open_error_;
}

// Fills read with the injected failure and returns true when there is one. An open failure takes
// precedence over a read failure and is reported as QueryFailed carrying the open error.
template <class Row>
bool SimNetTables::ReadFailure(TableRead<Row>* read) const {
  if (open_error_ != 0) {
    read->status = ReadStatus::QueryFailed;
    read->error = open_error_;
    return true;
  }
  if (read_status_ != ReadStatus::Ok) {
    read->status = read_status_;
    read->error = read_error_;
    return true;
  }
  return false;
}

// Each reader builds rows from the facts under the lock only when no failure is injected;
// otherwise the rows are left untouched.
TableRead<AdapterRow> SimNetTables::ReadAdapters() {
  std::lock_guard lock(mutex_);
  TableRead<AdapterRow> read;
  if (!ReadFailure(&read)) read.rows = AdapterRowsOf(facts_);
  return read;
}

TableRead<ArpRow> SimNetTables::ReadArpTable() {
  std::lock_guard lock(mutex_);
  TableRead<ArpRow> read;
  if (!ReadFailure(&read)) read.rows = ArpRowsOf(facts_);
  return read;
}

TableRead<IpAddressRow> SimNetTables::ReadAddressTable() {
  std::lock_guard lock(mutex_);
  TableRead<IpAddressRow> read;
  if (!ReadFailure(&read)) read.rows = AddressRowsOf(facts_);
  return read;
}

TableRead<RouteRow> SimNetTables::ReadRouteTable() {
  std::lock_guard lock(mutex_);
  TableRead<RouteRow> read;
  if (!ReadFailure(&read)) read.rows = RouteRowsOf(facts_);
  return read;
}

// The kernel accepts a gateway that lies in a subnet of the interface's addresses, is the peer
// of a point-to-point address on it, or is covered by a route straight onto the interface.
bool SimNetTables::GatewayReachable(uint32_t oif, AddressValue gateway) const {
  // A gateway equal to any local address, on any link including oif itself, is refused.
  for (const AddressFact& a : facts_.addresses) {
    if (a.address == gateway) return false;  // an own address of another interface
  }
  for (const AddressFact& a : facts_.addresses) {
    if (a.index != oif) continue;
    if (a.peer != a.address ? a.peer == gateway : InSubnet(gateway, a.address, a.prefix_length))
      return true;
  }
  // A direct unicast route on oif, one with no gateway, also makes its destination range
  // reachable.
  for (const RouteFact& r : facts_.routes)
    if (r.oif == oif && !r.gateway && r.type == RTN_UNICAST &&
        InSubnet(gateway, r.destination, r.prefix_length))
      return true;
  return false;
}

// The attempt is counted before any check, so refused calls count too. KernelRouteOfRow returns a
// nonzero errno when it rejects the row, and that errno is passed straight back.
int SimNetTables::CreateRoute(const RouteRow& row) {
  std::lock_guard lock(mutex_);
  ++create_calls_;
  if (open_error_) return open_error_;
  RouteFact route;
  if (int refused = KernelRouteOfRow(row, facts_.addresses, false, &route)) return refused;
  bool link_exists = std::any_of(facts_.links.begin(), facts_.links.end(),
                                 [&](const LinkFact& l) { return l.index == route.oif; });
  if (!link_exists) return ENODEV;
  if (route.gateway && !GatewayReachable(route.oif, *route.gateway)) return ENETUNREACH;
  for (const RouteFact& r : facts_.routes)
    if (r.destination == route.destination && r.prefix_length == route.prefix_length &&
        r.tos == route.tos && r.priority == route.priority)
      return EEXIST;
  facts_.routes.push_back(route);
  return 0;
}

// Deletes the first route, lowest priority first, with the row's destination, prefix and TOS,
// its priority (0: any), its interface and, when the row names one, its gateway.
int SimNetTables::DeleteRoute(const RouteRow& row) {
  std::lock_guard lock(mutex_);
  ++delete_calls_;
  if (open_error_) return open_error_;
  RouteFact wanted;
  if (int refused = KernelRouteOfRow(row, facts_.addresses, true, &wanted)) return refused;
  // Only a strictly lower priority replaces best, so ties keep the earlier route. For example,
  // with matches at metrics 100 and 50 and a row priority of 0, the metric-50 route is the one
  // removed.
  auto best = facts_.routes.end();
  for (auto it = facts_.routes.begin(); it != facts_.routes.end(); ++it) {
    bool match = it->destination == wanted.destination &&
                 it->prefix_length == wanted.prefix_length && it->tos == wanted.tos &&
                 (!wanted.priority || it->priority == wanted.priority) && it->oif == wanted.oif &&
                 (!wanted.gateway || it->gateway == wanted.gateway);
    if (match && (best == facts_.routes.end() || it->priority < best->priority)) best = it;
  }
  if (best == facts_.routes.end()) return ESRCH;
  facts_.routes.erase(best);
  return 0;
}

// The device name is looked up by index and keeps its default when no link has that index; gateway
// and source are set only when present, and a prefsrc of 0 counts as absent. Family and table keep
// MachineRoute's defaults, so DeleteMachineRoute's equality test depends on them too.
MachineRoute SimNetTables::MachineRouteOfFact(const RouteFact& fact) const {
  MachineRoute route;
  route.destination = DottedText(fact.destination);
  route.prefix = fact.prefix_length;
  if (fact.gateway) route.gateway = DottedText(*fact.gateway);
  for (const LinkFact& link : facts_.links)
    if (link.index == fact.oif) route.device = link.name;
  route.metric = fact.priority;
  route.protocol = fact.protocol;
  route.scope = fact.scope;
  if (fact.prefsrc) route.source = DottedText(fact.prefsrc);
  route.type = fact.type;
  route.tos = fact.tos;
  return route;
}

TableRead<MachineRoute> SimNetTables::ReadMachineRoutes() {
  std::lock_guard lock(mutex_);
  TableRead<MachineRoute> read;
  if (ReadFailure(&read)) return read;
  // Rows come out in the order the routes were added.
  for (const RouteFact& fact : facts_.routes) read.rows.push_back(MachineRouteOfFact(fact));
  return read;
}

// Converts the text form itself instead of through KernelRouteOfRow, then applies the same link,
// gateway and duplicate checks as CreateRoute.
int SimNetTables::AddMachineRoute(const MachineRoute& route) {
  std::lock_guard lock(mutex_);
  ++create_calls_;
  if (open_error_) return open_error_;
  if (route.family != 4 || route.table != RT_TABLE_MAIN) return EOPNOTSUPP;
  RouteFact fact;
  // A destination that does not parse becomes 0 through SimAddress.
  fact.destination = SimAddress(route.destination);
  fact.prefix_length = route.prefix;
  if (!route.gateway.empty()) fact.gateway = SimAddress(route.gateway);
  auto link = std::find_if(facts_.links.begin(), facts_.links.end(),
                           [&](const LinkFact& l) { return l.name == route.device; });
  if (link == facts_.links.end()) return ENODEV;
  fact.oif = link->index;
  fact.priority = route.metric;
  fact.protocol = static_cast<uint8_t>(route.protocol);
  fact.scope = static_cast<uint8_t>(route.scope);
  fact.type = static_cast<uint8_t>(route.type);
  fact.tos = static_cast<uint8_t>(route.tos);
  if (!route.source.empty()) fact.prefsrc = SimAddress(route.source);
  if ((fact.destination & ~MaskOfPrefix(fact.prefix_length)) != 0) return EINVAL;
  if (fact.gateway && !GatewayReachable(fact.oif, *fact.gateway)) return ENETUNREACH;
  for (const RouteFact& r : facts_.routes)
    if (r.destination == fact.destination && r.prefix_length == fact.prefix_length &&
        r.tos == fact.tos && r.priority == fact.priority)
      return EEXIST;
  facts_.routes.push_back(fact);
  return 0;
}

// Removes the first route whose text form equals route field by field, so the caller must pass
// every field as ReadMachineRoutes gave it, including metric, protocol and scope.
int SimNetTables::DeleteMachineRoute(const MachineRoute& route) {
  std::lock_guard lock(mutex_);
  ++delete_calls_;
  if (open_error_) return open_error_;
  for (auto it = facts_.routes.begin(); it != facts_.routes.end(); ++it) {
    if (MachineRouteOfFact(*it) == route) {
      facts_.routes.erase(it);
      return 0;
    }
  }
  return ESRCH;
}

std::optional<MachineRoute> SimNetTables::RouteTo(const std::string& destination) {
  std::lock_guard lock(mutex_);
  AddressValue wanted = SimAddress(destination);
  const RouteFact* best = nullptr;
  for (const RouteFact& r : facts_.routes) {
    if (r.type != RTN_UNICAST || !InSubnet(wanted, r.destination, r.prefix_length)) continue;
    if (!best || r.prefix_length > best->prefix_length ||
        (r.prefix_length == best->prefix_length && r.priority < best->priority))
      best = &r;
  }
  // Nothing covers the destination, for example on a machine with no default route. Unlike the
  // other queries, this one ignores injected failures.
  if (!best) return std::nullopt;
  MachineRoute host = MachineRouteOfFact(*best);
  host.destination = destination;
  host.prefix = 32;
  host.metric = 0;
  host.protocol = RTPROT_STATIC;
  // A route without a gateway is reported with link scope, one through a gateway with universe
  // scope.
  host.scope = host.gateway.empty() ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
  host.source.clear();
  host.type = RTN_UNICAST;
  host.tos = 0;
  return host;
}

// Indexes come from next_index_ and are never reused, even after RemoveLink.
uint32_t SimNetTables::AddLink(const std::string& name, uint16_t arphrd,
                               const HardwareAddress& hardware, const std::string& kind) {
  std::lock_guard lock(mutex_);
  LinkFact link;
  link.index = next_index_++;
  link.name = name;
  link.arphrd = arphrd;
  link.kind = kind;
  link.hardware = hardware;
  facts_.links.push_back(link);
  return link.index;
}

void SimNetTables::AddAddress(uint32_t index, AddressValue address, int prefix_length, bool leased,
                              std::optional<AddressValue> peer) {
  std::lock_guard lock(mutex_);
  AddressFact fact;
  fact.index = index;
  fact.address = address;
  fact.peer = peer.value_or(address);
  fact.prefix_length = peer ? 32 : prefix_length;
  fact.has_broadcast = !peer && prefix_length < 31;
  fact.permanent = !leased;
  facts_.addresses.push_back(fact);
  RouteFact subnet;
  subnet.oif = index;
  subnet.prefsrc = address;
  subnet.protocol = RTPROT_KERNEL;
  subnet.type = RTN_UNICAST;
  subnet.scope = RT_SCOPE_LINK;
  if (peer) {
    subnet.destination = *peer;
    subnet.prefix_length = 32;
  } else if (prefix_length < 32) {
    subnet.destination = address & MaskOfPrefix(prefix_length);
    subnet.prefix_length = prefix_length;
  } else {
    // A /32 with no peer has no subnet to route to, so only the address is added.
    return;
  }
  facts_.routes.push_back(subnet);
}

void SimNetTables::AddNeighbour(uint32_t index, AddressValue address,
                                const HardwareAddress& hardware, uint16_t state) {
  std::lock_guard lock(mutex_);
  facts_.neighbours.push_back({index, address, hardware, state});
}

// Not checked against links, gateways or duplicates, so any table shape can be built.
void SimNetTables::AddRouteFact(const RouteFact& route) {
  std::lock_guard lock(mutex_);
  facts_.routes.push_back(route);
}

uint32_t SimNetTables::AddPppLink(const std::string& name, AddressValue client, AddressValue peer) {
  // The link gets an empty hardware address. The 32 passed on is not used, because AddAddress
  // ignores the prefix when a peer is given.
  uint32_t index = AddLink(name, ARPHRD_PPP, HardwareAddress{}, "ppp");
  AddAddress(index, client, 32, false, peer);
  return index;
}

// Returns false when no link has that name. Otherwise it removes the first link with the name and
// every address, neighbour and route on its index, routes added through AddRouteFact included.
bool SimNetTables::RemoveLink(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto link = std::find_if(facts_.links.begin(), facts_.links.end(),
                           [&](const LinkFact& l) { return l.name == name; });
  if (link == facts_.links.end()) return false;
  uint32_t index = link->index;
  facts_.links.erase(link);
  std::erase_if(facts_.addresses, [&](const AddressFact& a) { return a.index == index; });
  std::erase_if(facts_.neighbours, [&](const NeighbourFact& n) { return n.index == index; });
  std::erase_if(facts_.routes, [&](const RouteFact& r) { return r.oif == index; });
  return true;
}

std::optional<uint32_t> SimNetTables::IndexOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // With duplicate names, the first link added wins.
  for (const LinkFact& l : facts_.links)
    if (l.name == name) return l.index;
  return std::nullopt;
}

// A nonzero error makes Open, every table read and every route change fail with it; 0 restores
// normal behaviour.
void SimNetTables::FailOpen(int error) {
  std::lock_guard lock(mutex_);
  open_error_ = error;
}

// Passing ReadStatus::Ok restores reads, although an injected open error still takes precedence.
void SimNetTables::FailReads(ReadStatus status, int error) {
  std::lock_guard lock(mutex_);
  read_status_ = status;
  read_error_ = error;
}

KernelNetFacts SimNetTables::Facts() const {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so tests can inspect it while other threads keep changing the
  // machine.
  return facts_;
}

// These counters include calls refused by a check or by an injected open error.
std::size_t SimNetTables::CreateCalls() const {
  std::lock_guard lock(mutex_);
  return create_calls_;
}

std::size_t SimNetTables::DeleteCalls() const {
  std::lock_guard lock(mutex_);
  return delete_calls_;
}

}  // namespace tarvo
