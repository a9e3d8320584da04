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

int HelperNetTables::AddMachineRoute(const MachineRoute& route) {
  const RasHandle link = dialer_.FollowedConnection();
  if (route.family != 4 || route.table != 254 || route.prefix < 1 || route.prefix > 32 ||
      !route.gateway.empty() || link == 0)
    return EPERM;
  // A link's interface stays while the link does: asked once for each link.
  if (linkOfDevice_ != link) {
    linkDevice_ = dialer_.LinkInterface(link);
    linkOfDevice_ = linkDevice_.empty() ? 0 : link;
  }
  if (linkDevice_.empty() || route.device != linkDevice_) return EPERM;
  try {
    helper_.AddGameRoutes(static_cast<uint32_t>(link),
                          {{route.destination, DottedText(MaskOfPrefix(route.prefix))}});
    return 0;
  } catch (const HelperCallError& error) {
    std::cerr << "tarvo: the helper did not add the game route " << route.destination << "/"
              << route.prefix << ": " << error.what() << "\n";
    return error.InvalidArgument() ? EINVAL : EPERM;
  }
}

int HelperNetTables::DeleteMachineRoute(const MachineRoute&) {
  return EPERM;
}

}  // namespace tarvo
