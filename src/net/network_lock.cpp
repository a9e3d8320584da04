/*
 * Makes the lock's route changes through RouteSteps, steered by the session's change flags so that
 * each change is made once and undone once. Default routes are deleted and a server host route
 * added at connect, the host route is dropped when a link ends, and the default routes return at
 * exit or when the lock is off at the next connect. Errors from every step are swallowed and the
 * flags are set or cleared whether or not the step succeeded.
 */
#include "net/network_lock.h"

#include "util/ignoring_errors.h"

namespace tarvo {

void LockAtConnect(RouteSteps& steps, Session& session, const std::string& server_address) {
  if (session.preferences.networkLock == NetworkLock::On) {
    // The way to the server is looked up while the default routes still show it.
    std::optional<MachineRoute> path;
    // The lookup has to run before DeleteDefaultRoutes, because the way to the server follows a
    // default route; when the server route already exists no lookup is needed.
    if (!session.changes.serverRouteAdded)
      IgnoringErrors([&] { path = steps.PathTo(server_address); });
    if (!session.changes.defaultRouteRemoved) {
      IgnoringErrors([&] { steps.DeleteDefaultRoutes(); });
      session.changes.defaultRouteRemoved = true;
    }
    if (!session.changes.serverRouteAdded) {
      // A lookup that failed earlier is tried once more, now without default routes; the path is
      // passed on as it stands.
      if (!path) IgnoringErrors([&] { path = steps.PathTo(server_address); });
      IgnoringErrors([&] { steps.AddServerRoute(path); });
      session.changes.serverRouteAdded = true;
    }
  } else if (session.preferences.networkLock == NetworkLock::Off) {
    if (session.changes.defaultRouteRemoved) {
      IgnoringErrors([&] { steps.RestoreDefaultRoutes(); });
      session.changes.defaultRouteRemoved = false;
    }
    if (session.changes.serverRouteAdded) {
      IgnoringErrors([&] { steps.DeleteServerRoute(); });
      session.changes.serverRouteAdded = false;
    }
  }
}

void AddTunnelServerRoute(RouteSteps& steps, Session& session, const std::string& server_address) {
  if (session.changes.serverRouteAdded) return;
  IgnoringErrors([&] {
    // Unlike LockAtConnect, the flag follows AddServerRoute's result, so a failed add is tried
    // again on the next call; an exception leaves the flag unchanged.
    session.changes.serverRouteAdded = steps.AddServerRoute(steps.PathTo(server_address));
  });
}

void LockAtDisconnect(RouteSteps& steps, Session& session) {
  if (!session.changes.serverRouteAdded) return;
  IgnoringErrors([&] { steps.DeleteServerRoute(); });
  session.changes.serverRouteAdded = false;
}

void LockAtExit(RouteSteps& steps, Session& session) {
  // The flag is cleared even when the deletion failed.
  if (session.changes.serverRouteAdded) IgnoringErrors([&] { steps.DeleteServerRoute(); });
  session.changes.serverRouteAdded = false;
  if (session.changes.defaultRouteRemoved) {
    IgnoringErrors([&] { steps.RestoreDefaultRoutes(); });
    session.changes.defaultRouteRemoved = false;
  }
}

void GiveRoutesBackAtExit(RouteSteps& steps, Session& session) {
  // Runs unconditionally, since no session flag tracks it, and runs first; LockAtExit comes last,
  // so the default routes return only after the client's other routes are gone.
  IgnoringErrors([&] { steps.BringDefaultRoutesBackFromTunnel(); });
  if (session.changes.gameRoutesAdded) IgnoringErrors([&] { steps.DeleteGameRoutes(); });
  session.changes.gameRoutesAdded = false;
  if (session.changes.bypassRouteAdded) IgnoringErrors([&] { steps.DeleteBypassRoute(); });
  session.changes.bypassRouteAdded = false;
  LockAtExit(steps, session);
}

}  // namespace tarvo
