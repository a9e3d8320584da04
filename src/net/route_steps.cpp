#include "net/route_steps.h"

#include <algorithm>
#include <unordered_map>

#include "net/address_text.h"
#include "net/route_journal.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {

// Pieces (from 0) of the listing lines the steps read.
constexpr std::size_t kRouteDestinationPiece = 0;
constexpr std::size_t kRouteMaskPiece = 1;
constexpr std::size_t kRouteNextHopPiece = 2;
constexpr std::size_t kArpIndexPiece = 0;
constexpr std::size_t kArpAddressPiece = 2;
constexpr std::size_t kAddressIndexPiece = 0;
constexpr std::size_t kAddressAddressPiece = 1;

// Largest route type and protocol number the listing names; higher values count as 0.
constexpr uint32_t kLastRouteType = 4;
constexpr uint32_t kLastRouteProtocol = 18;

void ClearList(Tmyrouters& list) {
  if (list.size() != kRouteListCapacity) list.resize(kRouteListCapacity);
  ClearDestinations(list);
}

// An interface index column: hexadecimal once spaces are removed and the text trimmed.
uint32_t IndexOfColumn(const std::string& column) {
  return ParseHex32(Trim(StripSpaces(column))).value_or(kInterfaceNotFound);
}

// The row the add steps start from when the table holds no row at all: no policy, age, AS
// number or metrics, and a route an administrator made ("local", NETMGMT).
RouteRow EmptyTemplateRow() {
  RouteRow row;
  row.type = kRouteTypeLocal;
  row.protocol = kRouteProtoNetmgmt;
  return row;
}

}  // namespace

RouteSteps::RouteSteps(IpHelper& helper, Session& session) : helper_(helper), session_(session) {
  for (Tmyrouters* list :
       {&routerlist, &routerlist2, &routerlistdef, &routerlistdef2, &routerlistip})
    list->resize(kRouteListCapacity);
}

// Gateway discovery. The route listing is sorted by destination, so a default route is its
// first line whenever one exists, and that route's next hop is the machine's own gateway. Its
// interface is the one whose ARP entry holds the gateway (kInterfaceNotFound when none does).
//
// When the first line is not a default route (the local network lock deleted them, or the
// machine has none), the gateway of the last discovery is kept together with its interface:
// it is the gateway through which the default route is re-created at exit, and the first
// remaining route's next hop would be some subnet's own address instead. With no earlier
// discovery there is no gateway to find, and the discovery raises, as it does for an empty
// listing.
void RouteSteps::DiscoverGateway(Tmyrouters& list, const std::string& destination,
                                 const std::string& mask) {
  ClearList(list);
  Listing routes;
  ListRoutes(helper_, &routes);
  if (routes.empty()) throw RouteDiscoveryError("the routing table could not be read");
  auto first = Split10(routes.front(), "|");
  bool is_default = StripSpaces(first[kRouteDestinationPiece]) == kAnyAddress &&
                    StripSpaces(first[kRouteMaskPiece]) == kAnyAddress;
  if (!is_default) {
    if (routergwdef.empty()) throw RouteDiscoveryError("the routing table holds no default route");
    list[0] = {destination, mask, routergwdef};
    return;
  }
  std::string gateway = StripSpaces(first[kRouteNextHopPiece]);
  list[0] = {destination, mask, gateway};
  routergwdef = gateway;
  ifindexdef = InterfaceFromArpListing(routergwdef, kInterfaceNotFound);
}

void RouteSteps::PrepareBypassRoute() {
  DiscoverGateway(routerlist2, session_.BypassIp, kHostMask);
}

void RouteSteps::PrepareDefaultRoute() {
  DiscoverGateway(routerlistdef, kAnyAddress, kAnyAddress);
}

void RouteSteps::PrepareRestoreRoute() {
  ClearList(routerlistdef2);
  routerlistdef2[0] = {kAnyAddress, kAnyAddress, routergwdef};
}

void RouteSteps::PrepareServerRoute(const std::string& server_address) {
  ClearList(routerlistip);
  routerlistip[0] = {server_address, kHostMask, routergwdef};
}

void RouteSteps::AddGameRoutes() {
  AddRoutes(routerlist, Step::Game);
}
void RouteSteps::AddBypassRoute() {
  AddRoutes(routerlist2, Step::Bypass);
  if (journal_ && !routerlist2.empty() && !routerlist2[0].destionation.empty())
    journal_->BypassRouteAdded(routerlist2[0].destionation);
}
void RouteSteps::RestoreDefaultRoute() {
  AddRoutes(routerlistdef2, Step::Restore);
  // The journal keeps a default route the kernel refused (an interface that was not found).
  if (journal_ && HasDefaultRoute()) journal_->DefaultRouteRestored();
}
void RouteSteps::AddServerRoute() {
  AddRoutes(routerlistip, Step::Server);
  if (journal_ && !routerlistip.empty() && !routerlistip[0].destionation.empty())
    journal_->ServerRouteAdded(routerlistip[0].destionation);
}

void RouteSteps::DeleteGameRoutes() {
  DeleteRoutes(routerlist);
}
void RouteSteps::DeleteBypassRoute() {
  DeleteRoutes(routerlist2);
  if (journal_) journal_->BypassRouteDeleted();
}
void RouteSteps::DeleteDefaultRoutes() {
  // Noted first, with the interface the route itself runs on (the gateway may have left the
  // ARP cache): a default route half deleted must still be given back.
  if (journal_ && !routergwdef.empty())
    journal_->DefaultRouteDeleted(routergwdef,
                                  DefaultRouteInterface(routergwdef).value_or(ifindexdef));
  DeleteRoutes(routerlistdef);
}
void RouteSteps::DeleteServerRoute() {
  DeleteRoutes(routerlistip);
  if (journal_) journal_->ServerRouteDeleted();
}

bool RouteSteps::HasDefaultRoute() {
  if (!helper_.BindIpHelper()) return false;
  TableRead<RouteRow> table = helper_.Tables().ReadRouteTable();
  return std::any_of(table.rows.begin(), table.rows.end(),
                     [](const RouteRow& r) { return r.destination == 0 && r.mask == 0; });
}

std::optional<uint32_t> RouteSteps::DefaultRouteInterface(const std::string& gateway) {
  if (!helper_.BindIpHelper()) return std::nullopt;
  TableRead<RouteRow> table = helper_.Tables().ReadRouteTable();
  for (const RouteRow& r : table.rows)
    if (r.destination == 0 && r.mask == 0 && r.next_hop == TextToIp(gateway)) return r.index;
  return std::nullopt;
}

// The first address-listing line holding `address` gives its interface; kVpnInterfaceUnset
// when none does.
uint32_t RouteSteps::InterfaceFromAddressListing(const std::string& address) {
  Listing lines;
  ListIpAddresses(helper_, &lines);
  for (const std::string& line : lines) {
    auto pieces = Split5(line, "|");
    if (StripSpaces(pieces[kAddressAddressPiece]) == address)
      return IndexOfColumn(pieces[kAddressIndexPiece]);
  }
  return kVpnInterfaceUnset;
}

// The first ARP-listing line holding `address` gives its interface; `not_found` when none does.
uint32_t RouteSteps::InterfaceFromArpListing(const std::string& address, uint32_t not_found) {
  Listing lines;
  ListArpCache(helper_, &lines);
  for (const std::string& line : lines) {
    auto pieces = Split5(line, "|");
    if (StripSpaces(pieces[kArpAddressPiece]) == address)
      return IndexOfColumn(pieces[kArpIndexPiece]);
  }
  return not_found;
}

void RouteSteps::AddRoutes(const Tmyrouters& list, Step step) {
  if (!helper_.BindIpHelper()) return;
  TableRead<RouteRow> table = helper_.Tables().ReadRouteTable();
  if (table.status == ReadStatus::QueryFailed) return;
  RouteRow base = table.rows.empty() ? EmptyTemplateRow() : table.rows.front();
  table.rows.clear();
  if (list.empty() || list[0].destionation.empty()) return;

  uint32_t index = 0;
  switch (step) {
    case Step::Game:
      index = InterfaceFromAddressListing(list[0].gateway);
      break;
    case Step::Bypass:
      index = InterfaceFromArpListing(list[0].gateway, kInterfaceNotFound);
      break;
    case Step::Restore:
    case Step::Server:
      index = ifindexdef;
      break;
  }

  std::vector<RouteRow> rows;
  for (const Tmyrouter& entry : list) {
    if (entry.destionation.empty()) continue;
    RouteRow row = base;  // policy, age, next-hop AS and the metrics come from the template
    row.destination = TextToIp(entry.destionation);
    row.mask = TextToIp(entry.mask);
    row.next_hop = TextToIp(entry.gateway);
    row.index = index;
    switch (step) {
      case Step::Game:
        row.type = kRouteTypeLocal;
        break;
      case Step::Bypass:
        break;
      case Step::Restore:
      case Step::Server:
        row.type = kRouteTypeLocal;
        row.protocol = kRouteProtoNetmgmt;
        break;
    }
    rows.push_back(row);
  }
  helper_.Tables().CreateRoutes(rows);  // results are not checked
}

// One snapshot of the table; each list destination is converted once and counted, and every row
// is deleted as many times as entries share its destination, in table order. This is the result
// of comparing every row with every entry, in linear time.
void RouteSteps::DeleteRoutes(const Tmyrouters& list) {
  if (!helper_.BindIpHelper()) return;
  TableRead<RouteRow> table = helper_.Tables().ReadRouteTable();
  if (table.status == ReadStatus::QueryFailed) return;

  std::unordered_map<AddressValue, std::size_t> entries_by_destination;
  for (const Tmyrouter& entry : list)
    if (!entry.destionation.empty()) ++entries_by_destination[TextToIp(entry.destionation)];
  if (entries_by_destination.empty()) return;

  std::vector<RouteRow> doomed;
  for (const RouteRow& row : table.rows) {
    auto match = entries_by_destination.find(row.destination);
    if (match == entries_by_destination.end()) continue;
    RouteRow copy = row;
    if (copy.type > kLastRouteType) copy.type = 0;
    if (copy.protocol > kLastRouteProtocol) copy.protocol = 0;
    doomed.insert(doomed.end(), match->second, copy);
  }
  helper_.Tables().DeleteRoutes(doomed);  // results are not checked
}

void AddBypassRouteOnce(RouteSteps& steps, Session& session) {
  if (session.BypassRouteAdded) return;
  try {
    steps.PrepareBypassRoute();
    steps.AddBypassRoute();
    session.BypassRouteAdded = true;
  } catch (const std::exception&) {
  }
}

void AddGameRoutesOnce(RouteSteps& steps, Session& session) {
  if (session.GameRoutesAdded) return;
  try {
    steps.AddGameRoutes();
    session.GameRoutesAdded = true;
  } catch (const std::exception&) {
  }
}

void DeleteGameRoutesAtDisconnect(RouteSteps& steps, Session& session) {
  if (!session.GameRoutesAdded) return;
  try {
    steps.DeleteGameRoutes();
  } catch (const std::exception&) {
  }
  session.GameRoutesAdded = false;
}

}  // namespace tarvo
