#include "net/network_lock.h"

#include "util/ignoring_errors.h"

namespace tarvo {

void LockAtConnect(RouteSteps& steps, Session& session, const std::string& server_address) {
  if (session.LocalLockOn == kLocalLockOn) {
    // The way to the server is looked up while the default routes still show it.
    std::optional<MachineRoute> path;
    if (!session.ServerRouteAdded) IgnoringErrors([&] { path = steps.PathTo(server_address); });
    if (!session.DefaultRouteRemoved) {
      IgnoringErrors([&] { steps.DeleteDefaultRoutes(); });
      session.DefaultRouteRemoved = true;
    }
    if (!session.ServerRouteAdded) {
      if (!path) IgnoringErrors([&] { path = steps.PathTo(server_address); });
      IgnoringErrors([&] { steps.AddServerRoute(path); });
      session.ServerRouteAdded = true;
    }
  } else if (session.LocalLockOn == kLocalLockOff) {
    if (session.DefaultRouteRemoved) {
      IgnoringErrors([&] { steps.RestoreDefaultRoutes(); });
      session.DefaultRouteRemoved = false;
    }
    if (session.ServerRouteAdded) {
      IgnoringErrors([&] { steps.DeleteServerRoute(); });
      session.ServerRouteAdded = false;
    }
  }
}

void AddTunnelServerRoute(RouteSteps& steps, Session& session, const std::string& server_address) {
  if (session.ServerRouteAdded) return;
  IgnoringErrors(
      [&] { session.ServerRouteAdded = steps.AddServerRoute(steps.PathTo(server_address)); });
}

void LockAtDisconnect(RouteSteps& steps, Session& session) {
  if (!session.ServerRouteAdded) return;
  IgnoringErrors([&] { steps.DeleteServerRoute(); });
  session.ServerRouteAdded = false;
}

void LockAtExit(RouteSteps& steps, Session& session) {
  if (session.ServerRouteAdded) IgnoringErrors([&] { steps.DeleteServerRoute(); });
  session.ServerRouteAdded = false;
  if (session.DefaultRouteRemoved) {
    IgnoringErrors([&] { steps.RestoreDefaultRoutes(); });
    session.DefaultRouteRemoved = false;
  }
}

void GiveRoutesBackAtExit(RouteSteps& steps, Session& session) {
  IgnoringErrors([&] { steps.BringDefaultRoutesBackFromTunnel(); });
  if (session.GameRoutesAdded) IgnoringErrors([&] { steps.DeleteGameRoutes(); });
  session.GameRoutesAdded = false;
  if (session.BypassRouteAdded) IgnoringErrors([&] { steps.DeleteBypassRoute(); });
  session.BypassRouteAdded = false;
  LockAtExit(steps, session);
}

}  // namespace tarvo
