#pragma once
// The local network lock: while it is on, the machine has no default route unless a line is up.
// At connect the default routes of both families and every table are deleted and a host route to
// the line's server is added the way the machine sent it before; at disconnect the host route
// goes; the deleted default routes come back, exactly as they were, when the lock is off at the
// next connect, or at exit. Driven by what the session's changes record (default routes removed,
// server route added) and the network lock preference; route errors are ignored and the changes
// recorded regardless.
#include <string>

#include "net/route_steps.h"
#include "session/session.h"

namespace tarvo {

// Before dialling, after the bypass route: `server_address` is the address of the line about to
// be dialled.
void LockAtConnect(RouteSteps& steps, Session& session, const std::string& server_address);
// All traffic through the tunnel: the default routes go out of the way of pppd's own, so the
// tunnel's packets need a host route to the server by the original way (the lock's server
// route, when the lock made one). xl2tpd makes none of its own.
void AddTunnelServerRoute(RouteSteps& steps, Session& session, const std::string& server_address);
// On every way a link ends (stop buttons, dropped link, failed dial).
void LockAtDisconnect(RouteSteps& steps, Session& session);
// At exit, after the game and bypass routes are deleted.
void LockAtExit(RouteSteps& steps, Session& session);

// Everything the client changed in the routing table given back at exit, in order: game routes,
// bypass route, then the lock at exit (server route, default route).
void GiveRoutesBackAtExit(RouteSteps& steps, Session& session);

}  // namespace tarvo
