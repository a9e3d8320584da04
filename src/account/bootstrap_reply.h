#pragma once
// The bootstrap line: up to five "|"-separated fields, cut by the splitting rule, so an empty
// field vanishes and the later fields move forward.
#include <string>

#include "app/session.h"

namespace tarvo {

struct BootstrapReply {
  std::string localIp, bypassIp;                          // field 1, cut on "-"
  std::string updateVersion, updateMode, gameRoutesFlag;  // field 2, cut on "-"
  std::string serviceHost;                                // field 3
  std::string updateUrl;                                  // field 4, inside "(" ")"
  std::string ipChangeFlag;                               // field 5
};

BootstrapReply ParseBootstrapReply(const std::string& reply);

// Writes every field but the service host into the session.
void ApplyBootstrapReply(const BootstrapReply& reply, Session& session);

}  // namespace tarvo
