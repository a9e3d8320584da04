/*
 * Builds the shared state of the connection engine from its parts and runs the small steps that
 * several controllers repeat. The constructor checks that the platform bundle holds a scheduler, a
 * dialer and an L2TP system, creates the firewall table only when a firewall exists, and creates
 * every engine timer stopped. Each timer's tick looks its handler up at tick time, so handlers can
 * be set or replaced after construction. The session's link identifier ties the dialer queries,
 * the counters and the firewall's tunnel lookup to the same link.
 */
#include "vpn/link_context.h"

#include <climits>
#include <stdexcept>

#include "net/network_lock.h"
#include "net/settings_controller.h"  // kMinAutoIpChangeSeconds
#include "protocol/texts.h"
#include "util/ignoring_errors.h"
#include "util/text.h"

namespace tarvo {

namespace {

template <class Part>
Part& Required(Part* part, const char* name) {
  // Throwing here ends construction in the member initialisers, before any timer is created.
  if (!part) throw std::invalid_argument(std::string("the connection engine needs ") + name);
  return *part;
}

}  // namespace

LinkContext::LinkContext(const LinkParts& parts)
    : session(parts.app.session),
      deployment(parts.app.deployment),
      scheduler(Required(parts.app.platform.scheduler, "a scheduler")),
      dialer(Required(parts.app.platform.dialer, "a dialer")),
      l2tp(Required(parts.app.platform.l2tp, "an L2TP system")),
      browser(parts.app.platform.browser),
      observer(parts.observer),
      chooser(parts.chooser),
      routes(parts.routes),
      service(parts.service),
      expiry(parts.expiry) {
  // Without a firewall the optional stays empty, and both CleanUpLinkRoutes and OpenFirewallToLink
  // skip their firewall steps.
  if (parts.app.platform.firewall) lockFirewall.emplace(*parts.app.platform.firewall);
  for (const LinkTimerEntry& entry : kLinkTimers) {
    const std::size_t index = Index(entry.id);
    // The tick captures the slot index rather than a handler, so an empty slot makes the tick do
    // nothing and SetTimerHandler can fill it later.
    auto tick = [this, index] {
      if (handlers_[index]) handlers_[index]();
    };
    // Only the traffic timer is a RestingTimer; trafficTimer() relies on this for its static_cast.
    if (entry.id == LinkTimer::traffic)
      timers_[index] =
          std::make_unique<RestingTimer>(scheduler, entry.name, entry.intervalMs, tick);
    else
      timers_[index] = scheduler.CreateTimer(entry.name, entry.intervalMs, tick);
  }
}

std::string LinkContext::Text(std::string_view english, std::string_view chinese) const {
  return PickText(session.language, english, chinese);
}

void LinkContext::ShowStatus(const std::string& text) {
  observer.HighlightStatus();
  observer.ShowStatus(text);
}

std::optional<int> LinkContext::AutoIpChangeIntervalMs() const {
  if (!session.preferences.autoIpChangeOn) return std::nullopt;
  std::optional<int> seconds = session.preferences.autoIpChangeSeconds;
  // The sum is formed in 64 bits, so a large setting cannot overflow before the cap. With the
  // switch on and 60 seconds, (60 + 10) * 1000 gives 70000 ms.
  if (!seconds || *seconds < kMinAutoIpChangeSeconds) return std::nullopt;
  // Long intervals are capped at the longest a timer can hold.
  int64_t ms = (static_cast<int64_t>(*seconds) + kAutoIpChangeExtraSeconds) * kMsPerSecond;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void LinkContext::ShowBusyControls() {
  observer.StageChanged(LinkStage::Busy);
  // Both the busy and the idle stages clear the connected flag; only ConnectedSteps sets it.
  session.link.connected = false;
}

void LinkContext::ShowIdleControls(bool routeSetEnabled) {
  observer.StageChanged(routeSetEnabled ? LinkStage::Idle : LinkStage::IdleRouteSetLocked);
  session.link.connected = false;
}

void LinkContext::StopLinkTimers() {
  timer(LinkTimer::traffic).Stop();
  timer(LinkTimer::statusReport).Stop();
  expiry.StopExpiryCheck();
}

// The last two steps run under IgnoringErrors, so a failure there does not stop the clean-up.
void LinkContext::CleanUpLinkRoutes() {
  DeleteGameRoutesAtDisconnect(routes, session);
  LockAtDisconnect(routes, session);
  IgnoringErrors([&] { routes.BringDefaultRoutesBackFromTunnel(); });
  // A table that cannot change keeps letting through an interface that is gone: harmless.
  if (lockFirewall) IgnoringErrors([&] { lockFirewall->TunnelDown(); });
}

std::string LinkContext::OpenFirewallToLink() {
  if (!lockFirewall) return {};
  const bool allTraffic = AllTrafficMode();
  // No table is put up when the lock is not engaged and the link carries only part of the traffic.
  if (!lockFirewall->engaged() && !allTraffic) return {};
  std::optional<std::string> tunnel;
  // A failure while resolving the address or its interface leaves `tunnel` empty, and this is
  // reported like a missing interface.
  IgnoringErrors([&] {
    if (std::optional<std::string> address = LinkClientAddress())
      tunnel = routes.InterfaceHoldingAddress(*address);
  });
  FirewallResult result = tunnel ? lockFirewall->TunnelUp(*tunnel, allTraffic)
                                 : FirewallResult::Failure("the link's interface was not found");
  return result.ok ? std::string() : LockFirewallNote(session.language, result.error);
}

std::optional<std::string> LinkContext::LinkClientAddress() {
  // Link identifier 0 means no link, so the dialer is not asked.
  if (session.link.link == 0) return std::nullopt;
  std::optional<LinkAddresses> addresses = dialer.Addresses(session.link.link);
  if (!addresses) return std::nullopt;
  return addresses->local;
}

LinkState LinkContext::LinkStateNow() {
  return dialer.State(session.link.link);
}

bool LinkContext::ReadCountersWhenConnected() {
  const LinkId link = session.link.link;
  // The link is recorded even when it is not up, so the counters then name that link but keep the
  // byte counts read before.
  counters.link = link;
  if (dialer.State(link).phase != LinkPhase::Up) return false;
  std::optional<LinkTraffic> traffic = dialer.Traffic(link);
  // The low 32 bits, wrapping.
  counters.sent = traffic ? static_cast<uint32_t>(traffic->sent) : 0;
  counters.received = traffic ? static_cast<uint32_t>(traffic->received) : 0;
  return true;
}

}  // namespace tarvo
