#pragma once
// Hands the name servers the client wrote for an adapter to the machine's resolver manager, so
// they take effect on the interface.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/address_checks.h"

namespace tarvo {

enum class DnsApplyResult {
  Applied,
  NoResolverManager,  // nothing on the machine manages per-interface name servers
  Refused,            // an interface name or address that is not safe to pass on
  Failed,             // the resolver manager reported an error or did not finish
};

class DnsApplier {
 public:
  virtual ~DnsApplier() = default;
  // Gives the interface `interface_name` the name servers `servers` (dotted IPv4 addresses, in
  // order); an empty list hands it back to the servers its own configuration provides.
  virtual DnsApplyResult Apply(const std::string& interface_name,
                               const std::vector<std::string>& servers) = 0;
};

// The addresses of a name-server text as the client stores it: addresses separated by commas
// and/or blanks. Empty when a piece is not a dotted IPv4 address.
std::optional<std::vector<std::string>> NameServersOfText(std::string_view text);

// An interface name that may be given to a resolver tool: 1 to 15 characters of
// [A-Za-z0-9._@+-], not starting with "-".
bool IsSafeInterfaceName(std::string_view name);

}  // namespace tarvo
