#pragma once
// The bootstrap line: up to five "|"-separated fields, cut by the splitting rule, so an empty
// field vanishes and the later fields move forward.
#include <string>

#include "session/session.h"

namespace tarvo {

struct BootstrapReply {
  std::string localIp, bypassIp;                          // field 1, cut on "-"
  std::string updateVersion, updateMode, gameRoutesFlag;  // field 2, cut on "-"
  std::string serviceHost;                                // field 3
  std::string updateUrl;                                  // field 4, inside "(" ")"
  std::string ipChangeFlag;                               // field 5
};

// The reply's values of an update that is forced and of a feature the service offers.
inline constexpr char kForcedUpdate[] = "3";
inline constexpr char kOffered[] = "2";

BootstrapReply ParseBootstrapReply(const std::string& reply);

// Whether the reply's service host can be used: host[:port] and nothing more (IsServiceHost).
// A reply naming anything else (a path, a query, a user part) is refused whole, so no request,
// least of all the login post, is sent to an address the service did not mean to name.
bool NamesUsableServiceHost(const BootstrapReply& reply);
// The refused host as a message quotes it: valid UTF-8, control characters as "?", at most
// kShownHostLength characters followed by "..." when longer.
inline constexpr std::size_t kShownHostLength = 80;
std::string ShownServiceHost(const std::string& host);

// Writes every field but the service host into the session.
void ApplyBootstrapReply(const BootstrapReply& reply, Session& session);

}  // namespace tarvo
