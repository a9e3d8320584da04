#pragma once
// Every argument a bus caller hands the helper is checked here, against a whitelist, before the
// helper does anything with it: the caller is not trusted. A refusal names the argument and why;
// it never repeats a user name or a password.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::helper {

// Limits on what a caller may hand over.
inline constexpr std::size_t kMaxCredentialLength = 255;
inline constexpr std::size_t kMaxServiceHosts = 16;
inline constexpr std::size_t kMaxGameRoutes = 20000;
inline constexpr std::size_t kMaxNameServers = 3;

// Why an argument was refused: its name as the interface gives it ("server", "routes[3]") and
// the reason, for the caller's error message.
struct ArgumentRefusal {
  std::string argument;
  std::string reason;
  std::string Text() const { return argument + ": " + reason; }
};
using ArgumentCheck = std::optional<ArgumentRefusal>;

enum class DialProtocol { Pptp, L2tp };

// A line server: a unicast dotted IPv4 address or a host name of [A-Za-z0-9.-].
ArgumentCheck CheckServer(std::string_view argument, std::string_view server);
// A line server, or a service host, the lock lets through: a unicast dotted IPv4 address.
ArgumentCheck CheckLockHost(std::string_view argument, std::string_view host);
// "pptp" or "l2tp".
std::optional<DialProtocol> ParseProtocol(std::string_view protocol);
// A user name or password: 1..kMaxCredentialLength bytes without NUL, CR or LF (the dial-up
// programs read them line by line). The value itself never appears in the refusal.
ArgumentCheck CheckCredential(std::string_view argument, std::string_view value);
// A game route: destination and dotted mask, well formed, with a contiguous mask and no host
// bits, and not default, loopback, link-local, multicast or "this network".
ArgumentCheck CheckGameRoute(std::string_view argument, std::string_view destination,
                             std::string_view mask);
// A name server: a unicast dotted IPv4 address.
ArgumentCheck CheckNameServer(std::string_view argument, std::string_view server);

// The arguments of each call, checked together; the first refusal found.
struct ConnectArguments {
  std::string server, protocol, user, password;
};
ArgumentCheck CheckConnect(const ConnectArguments& call);
ArgumentCheck CheckLock(const std::string& server, const std::vector<std::string>& serviceHosts);
ArgumentCheck CheckGameRoutes(const std::vector<std::pair<std::string, std::string>>& routes);
ArgumentCheck CheckNameServers(const std::vector<std::string>& servers);

}  // namespace tarvo::helper
