#pragma once
// What the connection engine's controllers share: the session, the deployment, the dial-up
// layer, the engine's timers, the one who shows the link and chooses its line, the route steps,
// the service and the expiry check; and the few steps every way into and out of a link repeats
// (the busy and idle stages, the timers of a link, the route clean-up).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/expiry_watch.h"
#include "net/lock_firewall.h"
#include "net/route_steps.h"
#include "platform/browser_data.h"
#include "platform/dialer.h"
#include "platform/l2tp_system.h"
#include "platform/resting_timer.h"
#include "platform/scheduler.h"
#include "service_client/service_client.h"
#include "session/app_context.h"
#include "util/ignoring_errors.h"
#include "vpn/connect_request.h"
#include "vpn/link_observer.h"

namespace tarvo {

// Seconds added to the automatic IP change interval when its timer is armed.
inline constexpr int kAutoIpChangeExtraSeconds = 10;

inline constexpr int kMsPerSecond = 1000;

// A link's traffic as the engine shows and reports it: the low 32 bits of the dialer's byte
// counts, so that they wrap at 4 GiB as the service's reports always have.
struct LinkCounters {
  LinkId link = 0;  // the link read last; 0 once the counters are reset
  uint32_t sent = 0;
  uint32_t received = 0;
  bool operator==(const LinkCounters&) const = default;
};

// The engine's timers, all created stopped, in this order: ticks due at the same moment come in
// it (the announcement of a link that came up this second first, then the dial's check).
enum class LinkTimer {
  connectedBalloon,   // announces the link once it is up
  linkStatus,         // every second while a dial runs: has it succeeded or failed?
  linkCheck,          // the verdict, some seconds after the dial, whatever the state
  traffic,            // the counters and the time online; rests while nobody sees them
  redialCheck,        // has the link dropped? then redial
  autoIpChange,       // the automatic IP change
  ipChangeRateLimit,  // no IP change again before it ends
  statusReport,       // reports the link to the service
  kCount
};

struct LinkTimerEntry {
  LinkTimer id;
  const char* name;
  int intervalMs;
};

inline constexpr std::array<LinkTimerEntry, static_cast<std::size_t>(LinkTimer::kCount)>
    kLinkTimers{{
        {LinkTimer::connectedBalloon, "connectedBalloon", 1000},
        {LinkTimer::linkStatus, "linkStatus", 1000},
        {LinkTimer::linkCheck, "linkCheck", 17000},
        {LinkTimer::traffic, "traffic", 4000},
        {LinkTimer::redialCheck, "redialCheck", 20000},
        {LinkTimer::autoIpChange, "autoIpChange", 30000},
        {LinkTimer::ipChangeRateLimit, "ipChangeRateLimit", 15000},
        {LinkTimer::statusReport, "statusReport", 218000},
    }};

// The parts the engine is built from. The platform bundle of `app` must hold a scheduler, a
// dialer and an L2TP system; without browser data (a front end with no embedded browser) the IP
// change has no cookies or cache to clear.
struct LinkParts {
  AppContext& app;
  LinkObserver& observer;
  LineChooser& chooser;
  RouteSteps& routes;
  ServiceClient& service;
  ExpiryWatch& expiry;
};

class LinkContext {
 public:
  // Raises std::invalid_argument when the platform bundle lacks a part the engine needs.
  explicit LinkContext(const LinkParts& parts);
  LinkContext(const LinkContext&) = delete;
  LinkContext& operator=(const LinkContext&) = delete;

  Session& session;
  const Deployment& deployment;
  Scheduler& scheduler;
  Dialer& dialer;
  L2tpSystem& l2tp;
  BrowserData* browser;  // may be null
  LinkObserver& observer;
  LineChooser& chooser;
  RouteSteps& routes;
  ServiceClient& service;
  ExpiryWatch& expiry;
  // The network lock's firewall table, when the platform has a firewall.
  std::optional<LockFirewall> lockFirewall;
  // What the link being dialled or up was asked for.
  ConnectRequest request;
  // The link's counters, as read last.
  LinkCounters counters;

  Timer& timer(LinkTimer id) { return *timers_[Index(id)]; }
  // The counters' timer, which rests while nobody sees the counters.
  RestingTimer& trafficTimer() { return static_cast<RestingTimer&>(timer(LinkTimer::traffic)); }
  // What a timer's tick runs (nothing when empty).
  void SetTimerHandler(LinkTimer id, std::function<void()> handler) {
    handlers_[Index(id)] = std::move(handler);
  }

  // A text in the interface language.
  std::string Text(std::string_view english, std::string_view chinese) const;
  // The status line's text, standing out.
  void ShowStatus(const std::string& text);

  // Whether the link carries all traffic.
  bool AllTrafficMode() const { return request.routeMode == RouteMode::AllTraffic; }
  // The interval of the automatic IP change when it is switched on with at least 30 seconds;
  // empty otherwise (also for a value that is not a whole number).
  std::optional<int> AutoIpChangeIntervalMs() const;

  // While a connect runs: every way to start another one is off, the disconnect on.
  void ShowBusyControls();
  // Back to idle; `routeSetEnabled` is false on the paths that leave the route set as it is
  // until the next path that offers it again.
  void ShowIdleControls(bool routeSetEnabled);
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
  // The state of the link dialled last, fresh from the dialer.
  LinkState LinkStateNow();
  // Asks the dialer for the link's state and, when it is up, for fresh counters; false when the
  // link is not up.
  bool ReadCountersWhenConnected();
  // The counters back to zero, naming no link.
  void ResetCounters() { counters = {}; }

 private:
  static std::size_t Index(LinkTimer id) { return static_cast<std::size_t>(id); }

  std::array<std::unique_ptr<Timer>, kLinkTimers.size()> timers_;
  std::array<std::function<void()>, kLinkTimers.size()> handlers_;
};

}  // namespace tarvo
