/*
 * Looks up the hardware address of the adapter whose first gateway equals the next hop of the
 * routing table's first route. Empty text comes back when binding fails, a table read fails or no
 * adapter matches.
 */
#include "net/gateway_mac.h"

#include "net/address_text.h"
#include "util/text.h"

namespace tarvo {

std::string GatewayMac(IpHelper& helper) {
  if (!helper.BindIpHelper()) return {};
  TableRead<RouteRow> routes = helper.Tables().ReadRouteTable();
  if (routes.status != ReadStatus::Ok || routes.rows.empty()) return {};
  // The listings' address text pads its octets ("192.168.  1.  1"); gateways are plain.
  const std::string next_hop = StripSpaces(IpToText(routes.rows.front().next_hop));
  TableRead<AdapterRow> adapters = helper.Tables().ReadAdapters();
  if (adapters.status != ReadStatus::Ok) return {};
  // Only each adapter's first gateway is compared, as text, so an adapter that lists the next hop
  // in a later position never matches.
  for (const AdapterRow& adapter : adapters.rows)
    if (!adapter.gateways.empty() && adapter.gateways.front() == next_hop)
      return MacToText(adapter.hardware);
  return {};
}

}  // namespace tarvo
