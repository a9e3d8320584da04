#pragma once
// What the connection engine's controllers share: the session, the deployment, the dial-up
// layer, the main window with its timers and view, the route steps, the service and the expiry
// check; and the few steps every way into and out of a link repeats (the busy and idle
// controls, the timers of a link, the route clean-up).
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_checks.h"
#include "app/app_context.h"
#include "app/main_window_controller.h"
#include "app/service_client.h"
#include "app/stored_values.h"  // kPreferenceOn
#include "net/lock_firewall.h"
#include "net/route_steps.h"
#include "platform/browser_data.h"
#include "platform/dialer.h"
#include "platform/l2tp_system.h"
#include "platform/scheduler.h"
#include "util/ignoring_errors.h"

namespace tarvo {

// Seconds added to the automatic IP change interval when its timer is armed.
inline constexpr int kAutoIpChangeExtraSeconds = 10;

inline constexpr int kMsPerSecond = 1000;
inline constexpr int kBalloonTimeoutMs = 10000;

// The dial-up layer's sub-entry of a VPN link, and the traffic-counter slots: slot 1 names the
// connection, slot 0 receives its counters.
inline constexpr int kSubEntry = 0;
inline constexpr int kPerfConnectionSlot = 1;
inline constexpr int kPerfCounterSlot = 0;

// The dial-up layer's text of the connected state.
inline constexpr std::string_view kConnectedMessText = "Connected/Online";

// The parts the engine is built from. The platform bundle of `app` must hold a scheduler, a
// dialer and an L2TP system; without browser data (a front end with no embedded browser) the IP
// change has no cookies or cache to clear.
struct LinkParts {
  AppContext& app;
  MainWindowController& main;
  MainView& view;
  RouteSteps& routes;
  ServiceClient& service;
  AccountChecks& accountChecks;
};

class LinkContext {
 public:
  // Raises std::invalid_argument when the platform bundle lacks a part the engine needs.
  explicit LinkContext(const LinkParts& parts);

  Session& session;
  const Deployment& deployment;
  Scheduler& scheduler;
  Dialer& dialer;
  L2tpSystem& l2tp;
  BrowserData* browser;  // may be null
  MainWindowController& main;
  MainView& view;
  RouteSteps& routes;
  ServiceClient& service;
  AccountChecks& accountChecks;
  // The network lock's firewall table, when the platform has a firewall.
  std::optional<LockFirewall> lockFirewall;

  WindowState<MainControl>& state() { return main.state(); }
  Timer& timer(MainTimer id) { return main.timer(id); }
  // A text in the interface language.
  std::string Text(std::string_view english, std::string_view chinese) const;
  // The status label's text and font colour.
  void ShowStatus(const std::string& text, FontColor color);

  // Whether the next link carries all traffic (route set 0, or the "综合应用" tab).
  bool AllTrafficMode() const { return main.CurrentRouteMode() == RouteMode::AllTraffic; }
  // The interval of the automatic IP change when it is switched on with at least 30 seconds;
  // empty otherwise (also for a value that is not a whole number).
  std::optional<int> AutoIpChangeIntervalMs() const;

  // Controls while a connect runs: every way to start another one is disabled, the disconnect
  // button enabled. VpnConnected := 0.
  void ShowBusyControls();
  // Controls back to idle; `routeTypeEnabled` is false on the paths that leave the route-type
  // list disabled until the next path that enables it.
  void ShowIdleControls(bool routeTypeEnabled);
  // Stops the counters, the status report and the expiry check.
  void StopLinkTimers();
  // The game routes and the lock's server route of the link go; the lock's firewall table goes
  // back to the lock alone (or away when the lock is off).
  void CleanUpLinkRoutes();
  // The link is up: the firewall table lets everything through its interface (and, in
  // all-traffic mode, IPv6 through it alone). Empty, or a note for the status bar when the table
  // was needed and could not be put in place.
  std::string OpenFirewallToLink();

  // The link's client address, when it is up.
  std::optional<std::string> LinkClientAddress();
  // Asks the dialer for the link's state and, when it is connected, for fresh counters in the
  // counter slot; false when the link is not connected.
  bool ReadCountersWhenConnected();
};

}  // namespace tarvo
