/*
 * Passes the few network-table writes a front end running as the user may make on to tarvo-helper,
 * and refuses all others with EPERM. AddMachineRoutes tests each route with GameRouteLink, sends
 * the accepted ones in a single AddGameRoutes call, and gives each of them that call's result.
 * GameRouteLink caches the dialled link's interface name in linkDevice_, keyed by linkOfDevice_.
 */
#include "platform/helper_client/helper_net_tables.h"

#include <cerrno>
#include <iostream>

#include "platform/helper_client/helper_connection.h"
#include "platform/helper_client/helper_dialer.h"

namespace tarvo {

HelperNetTables::HelperNetTables(HelperConnection& helper, HelperDialer& dialer)
    : helper_(helper), dialer_(dialer) {}

int HelperNetTables::CreateRoute(const RouteRow&) {
  return EPERM;
}

int HelperNetTables::DeleteRoute(const RouteRow&) {
  return EPERM;
}

LinkId HelperNetTables::GameRouteLink(const MachineRoute& route) {
  const LinkId link = dialer_.LastDialledLink();
  // Only main-table IPv4 routes with no gateway pass, with a prefix of 1 to 32, so a default route
  // (prefix 0) is refused.
  if (route.family != 4 || route.table != 254 || route.prefix < 1 || route.prefix > 32 ||
      !route.gateway.empty() || link == 0)
    return 0;
  // A link's interface stays while the link does: asked once for each link.
  if (linkOfDevice_ != link) {
    linkDevice_ = dialer_.LinkInterface(link);
    // An empty name leaves the key at 0, so the next route asks the dialer again instead of
    // caching the miss.
    linkOfDevice_ = linkDevice_.empty() ? 0 : link;
  }
  if (linkDevice_.empty() || route.device != linkDevice_) return 0;
  return link;
}

int HelperNetTables::AddMachineRoute(const MachineRoute& route) {
  // The single route goes through the batch path as a one-element set; front() is its result.
  return AddMachineRoutes({route}).front();
}

std::vector<int> HelperNetTables::AddMachineRoutes(const std::vector<MachineRoute>& routes) {
  // Routes the helper never sees keep EPERM.
  std::vector<int> results(routes.size(), EPERM);
  std::vector<std::size_t> sent;
  std::vector<std::pair<std::string, std::string>> gameRoutes;
  LinkId link = 0;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const LinkId onto = GameRouteLink(routes[i]);
    if (onto == 0) continue;
    link = onto;
    sent.push_back(i);
    gameRoutes.emplace_back(routes[i].destination, DottedText(MaskOfPrefix(routes[i].prefix)));
  }
  if (gameRoutes.empty()) return results;
  int result = 0;
  try {
    helper_.AddGameRoutes(static_cast<uint32_t>(link), gameRoutes);
  } catch (const HelperCallError& error) {
    std::cerr << "tarvo: the helper did not add the " << gameRoutes.size()
              << " game routes: " << error.what() << "\n";
    // The single call covers the whole set, so every sent route gets this one code.
    result = error.InvalidArgument() ? EINVAL : EPERM;
  }
  for (std::size_t i : sent) results[i] = result;
  return results;
}

int HelperNetTables::DeleteMachineRoute(const MachineRoute&) {
  return EPERM;
}

}  // namespace tarvo
