/*
 * Checks the arguments of the helper's calls. Each check returns nothing when it accepts, or a
 * refusal naming the argument and the reason. The per-value checks lean on the address tests of
 * util/address_checks. The call-wide checks run them in order and stop at the first refusal, so
 * only one reason is reported. List arguments are checked for their count against a limit first,
 * then item by item.
 */
#include "helper/helper_arguments.h"

#include "util/address_checks.h"

namespace tarvo::helper {
namespace {

ArgumentRefusal Refuse(std::string_view argument, std::string reason) {
  return {std::string(argument), std::move(reason)};
}

// For example Indexed("routes", 2) is "routes[2]", which names the item that was refused.
std::string Indexed(std::string_view name, std::size_t index) {
  return std::string(name) + "[" + std::to_string(index) + "]";
}

const char* FaultText(RouteEntryFault fault) {
  switch (fault) {
    case RouteEntryFault::None:
      // None has no text; CheckGameRoute never looks it up.
      return "";
    case RouteEntryFault::NotAnAddress:
      return "the destination is not a dotted IPv4 address";
    case RouteEntryFault::NotAMask:
      return "the mask is not a dotted mask of contiguous ones";
    case RouteEntryFault::HostBits:
      return "the destination has bits set outside its mask";
    case RouteEntryFault::DefaultRoute:
      return "a default route is not a game route";
    case RouteEntryFault::Loopback:
      return "a loopback range is not a game route";
    case RouteEntryFault::LinkLocal:
      return "a link-local range is not a game route";
    case RouteEntryFault::Multicast:
      return "a multicast or reserved range is not a game route";
    case RouteEntryFault::ThisNetwork:
      return "0.0.0.0/8 is not a game route";
  }
  // Reached only for a value outside the enumerators.
  return "not a route";
}

}  // namespace

ArgumentCheck CheckServer(std::string_view argument, std::string_view server) {
  // A dotted address must also be unicast; anything else has to pass as a host name.
  if (IsDottedIpv4(server)) {
    if (!IsUnicastIpv4(server)) return Refuse(argument, "not a unicast IPv4 address");
    return std::nullopt;
  }
  if (!IsHostName(server))
    return Refuse(argument, "neither a dotted IPv4 address nor a host name of [A-Za-z0-9.-]");
  return std::nullopt;
}

// The lock takes only dotted unicast IPv4 addresses, never host names.
ArgumentCheck CheckLockHost(std::string_view argument, std::string_view host) {
  if (!IsUnicastIpv4(host)) return Refuse(argument, "not a unicast dotted IPv4 address");
  return std::nullopt;
}

// Only the exact lower-case words are accepted.
std::optional<DialProtocol> ParseProtocol(std::string_view protocol) {
  if (protocol == "pptp") return DialProtocol::Pptp;
  if (protocol == "l2tp") return DialProtocol::L2tp;
  return std::nullopt;
}

ArgumentCheck CheckCredential(std::string_view argument, std::string_view value) {
  if (value.empty()) return Refuse(argument, "empty");
  // The limit counts bytes, not characters.
  if (value.size() > kMaxCredentialLength)
    return Refuse(argument, "longer than " + std::to_string(kMaxCredentialLength) + " bytes");
  // The view is built with length 3 so that the NUL is in the set; a plain "\0\r\n" literal would
  // stop at the NUL and be empty.
  if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
    return Refuse(argument, "holds a NUL, carriage return or line feed");
  return std::nullopt;
}

ArgumentCheck CheckGameRoute(std::string_view argument, std::string_view destination,
                             std::string_view mask) {
  RouteEntryFault fault = CheckRouteEntry(destination, mask);
  if (fault != RouteEntryFault::None) return Refuse(argument, FaultText(fault));
  return std::nullopt;
}

ArgumentCheck CheckNameServer(std::string_view argument, std::string_view server) {
  if (!IsUnicastIpv4(server)) return Refuse(argument, "not a unicast dotted IPv4 address");
  return std::nullopt;
}

ArgumentCheck CheckConnect(const ConnectArguments& call) {
  // Arguments are checked in order: server, protocol, user, password. The first refusal is
  // returned and the rest go unchecked.
  if (ArgumentCheck refused = CheckServer("server", call.server)) return refused;
  if (!ParseProtocol(call.protocol)) return Refuse("protocol", "neither \"pptp\" nor \"l2tp\"");
  if (ArgumentCheck refused = CheckCredential("user", call.user)) return refused;
  return CheckCredential("password", call.password);
}

ArgumentCheck CheckLock(const std::string& server, const std::vector<std::string>& serviceHosts) {
  if (ArgumentCheck refused = CheckLockHost("server", server)) return refused;
  // The count is checked before any host, so an overlong list is refused as a whole.
  if (serviceHosts.size() > kMaxServiceHosts)
    return Refuse("service_hosts", "more than " + std::to_string(kMaxServiceHosts) + " hosts");
  for (std::size_t i = 0; i < serviceHosts.size(); ++i)
    if (ArgumentCheck refused = CheckLockHost(Indexed("service_hosts", i), serviceHosts[i]))
      return refused;
  return std::nullopt;
}

ArgumentCheck CheckGameRoutes(const std::vector<std::pair<std::string, std::string>>& routes) {
  // An empty route list is refused, unlike an empty list of name servers, which CheckNameServers
  // accepts.
  if (routes.empty()) return Refuse("routes", "empty");
  if (routes.size() > kMaxGameRoutes)
    return Refuse("routes", "more than " + std::to_string(kMaxGameRoutes) + " routes");
  for (std::size_t i = 0; i < routes.size(); ++i)
    if (ArgumentCheck refused =
            CheckGameRoute(Indexed("routes", i), routes[i].first, routes[i].second))
      return refused;
  return std::nullopt;
}

ArgumentCheck CheckNameServers(const std::vector<std::string>& servers) {
  if (servers.size() > kMaxNameServers)
    return Refuse("servers", "more than " + std::to_string(kMaxNameServers) + " name servers");
  for (std::size_t i = 0; i < servers.size(); ++i)
    if (ArgumentCheck refused = CheckNameServer(Indexed("servers", i), servers[i])) return refused;
  return std::nullopt;
}

}  // namespace tarvo::helper
