// The privileged helper's argument checks: whatever a bus caller sends, an accepted server is a
// unicast address or a name of [A-Za-z0-9.-], accepted credentials hold no line break or NUL,
// an accepted game route is a narrow unicast range, and a refusal never repeats the password.
// Input: server, protocol, user, destination, mask, name server, separated by NUL bytes; the
// rest (NUL bytes included) is the password.
#include <algorithm>

#include "helper/helper_arguments.h"
#include "support/fuzz_support.h"
#include "util/address_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  using namespace tarvo::helper;
  fuzz::InputParts parts(data, size);
  const std::string server = parts.Next(), protocol = parts.Next(), user = parts.Next();
  const std::string destination = parts.Next(), mask = parts.Next(), nameServer = parts.Next();
  std::string password;
  while (!parts.Done()) password += parts.Next() + std::string(1, '\0');

  auto plain = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '.' || c == '-';
    });
  };
  auto lineFree = [](const std::string& text) {
    return text.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
  };

  ArgumentCheck connect = CheckConnect({server, protocol, user, password});
  if (!connect) {
    fuzz::Require(!server.empty() && plain(server), "an accepted server is plain");
    fuzz::Require(lineFree(user) && lineFree(password), "accepted credentials hold no line break");
    fuzz::Require(password.size() <= kMaxCredentialLength, "an accepted password is capped");
  } else if (password.size() >= 4) {
    fuzz::Require(connect->Text().find(password) == std::string::npos,
                  "a refusal never repeats the password");
  }
  if (!CheckGameRoutes({{destination, mask}}))
    fuzz::Require(
        IsUnicastIpv4(destination) && CheckRouteEntry(destination, mask) == RouteEntryFault::None,
        "an accepted game route is a unicast range");
  if (!CheckNameServers({nameServer}))
    fuzz::Require(IsUnicastIpv4(nameServer), "an accepted name server is an address");
  CheckLock(server, {destination, nameServer});
  return 0;
}
