#pragma once
// What the controllers share: the session, the deployment settings, and the platform backends
// chosen at start-up (platform/platform.h).
#include "platform/platform.h"
#include "protocol/deployment.h"
#include "session/session.h"

namespace tarvo {

struct AppContext {
  Session session;
  Deployment deployment;
  Platform platform;
};

}  // namespace tarvo
