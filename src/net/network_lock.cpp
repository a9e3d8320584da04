#include "net/network_lock.h"

#include "util/ignoring_errors.h"

namespace tarvo {

void LockAtConnect(RouteSteps& steps, Session& session, const std::string& server_address) {
  if (session.LocalLockOn == kLocalLockOn) {
    if (!session.DefaultRouteRemoved) {
      IgnoringErrors([&] {
        steps.PrepareDefaultRoute();
        steps.DeleteDefaultRoutes();
      });
      session.DefaultRouteRemoved = true;
    }
    if (!session.ServerRouteAdded) {
      IgnoringErrors([&] {
        steps.PrepareServerRoute(server_address);
        steps.AddServerRoute();
      });
      session.ServerRouteAdded = true;
    }
  } else if (session.LocalLockOn == kLocalLockOff) {
    if (session.DefaultRouteRemoved) {
      IgnoringErrors([&] {
        steps.PrepareRestoreRoute();
        steps.RestoreDefaultRoute();
      });
      session.DefaultRouteRemoved = false;
    }
    if (session.ServerRouteAdded) {
      IgnoringErrors([&] { steps.DeleteServerRoute(); });
      session.ServerRouteAdded = false;
    }
  }
}

void LockAtDisconnect(RouteSteps& steps, Session& session) {
  if (!session.ServerRouteAdded) return;
  IgnoringErrors([&] { steps.DeleteServerRoute(); });
  session.ServerRouteAdded = false;
}

void LockAtExit(RouteSteps& steps, Session& session) {
  if (session.ServerRouteAdded) IgnoringErrors([&] { steps.DeleteServerRoute(); });
  if (session.DefaultRouteRemoved) {
    IgnoringErrors([&] {
      steps.PrepareRestoreRoute();
      steps.RestoreDefaultRoute();
    });
    session.DefaultRouteRemoved = false;
  }
}

void GiveRoutesBackAtExit(RouteSteps& steps, Session& session) {
  if (session.GameRoutesAdded) IgnoringErrors([&] { steps.DeleteGameRoutes(); });
  if (session.BypassRouteAdded) IgnoringErrors([&] { steps.DeleteBypassRoute(); });
  LockAtExit(steps, session);
}

}  // namespace tarvo
