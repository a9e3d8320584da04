#include "net/gateway_mac.h"

#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {
// Pieces (from 0) of the listing lines read here.
constexpr std::size_t kRouteNextHopPiece = 2;
constexpr std::size_t kAdapterHardwarePiece = 2;
constexpr std::size_t kAdapterGatewayPiece = 4;
}  // namespace

std::string GatewayMac(IpHelper& helper) {
  Listing routes;
  ListRoutes(helper, &routes);
  if (routes.empty()) return {};
  std::string next_hop = StripSpaces(Split10(routes.front(), "|")[kRouteNextHopPiece]);
  if (next_hop.empty()) return {};
  Listing adapters;
  ListAdapters(helper, &adapters);
  for (const std::string& line : adapters) {
    auto pieces = Split5(line, "|");
    if (StripSpaces(pieces[kAdapterGatewayPiece]) == next_hop)
      return StripSpaces(pieces[kAdapterHardwarePiece]);
  }
  return {};
}

}  // namespace tarvo
