/*
 * Builds the engine's parts, each one taking references to parts built before it, and binds every
 * link timer to the step it drives. Every timer step runs through Guarded, so an exception from
 * that step becomes an error message instead of leaving the timer callback.
 */
#include "vpn/vpn_engine.h"

#include <exception>

namespace tarvo {

// C++ builds members in declaration order, and this list follows that order, so each part receives
// only parts that already exist.
VpnEngine::VpnEngine(const LinkParts& parts)
    : link_(parts),
      disconnect_(link_),
      l2tp_(link_),
      connect_(link_, disconnect_, l2tp_),
      ipChange_(link_, disconnect_, connect_),
      monitor_(link_, disconnect_, ipChange_),
      redial_(link_, disconnect_, connect_),
      statusReport_(link_, disconnect_) {
  InstallTimerHandlers();
}

void VpnEngine::StopTimers() {
  // Stops every timer listed in kLinkTimers, running or not.
  for (const LinkTimerEntry& entry : kLinkTimers) link_.timer(entry.id).Stop();
}

void VpnEngine::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    link_.observer.ShowMessage(MessageIcon::Error, error.what());
  }
}

void VpnEngine::InstallTimerHandlers() {
  // The step is moved into the handler, which captures this; a handler must therefore not run
  // after the engine is gone.
  auto on = [this](LinkTimer id, std::function<void()> step) {
    link_.SetTimerHandler(id, [this, step = std::move(step)] { Guarded(step); });
  };
  on(LinkTimer::linkStatus, [this] { monitor_.CheckDialStatus(); });
  on(LinkTimer::linkCheck, [this] { monitor_.CheckLinkVerdict(); });
  on(LinkTimer::connectedBalloon, [this] { monitor_.ShowConnectedBalloon(); });
  on(LinkTimer::traffic, [this] { monitor_.ShowTraffic(); });
  on(LinkTimer::redialCheck, [this] { redial_.CheckForRedial(); });
  on(LinkTimer::autoIpChange, [this] { ipChange_.ChangeIpOnTimer(); });
  on(LinkTimer::ipChangeRateLimit, [this] { ipChange_.EndIpChangeRateLimit(); });
  on(LinkTimer::statusReport, [this] { statusReport_.ReportStatus(); });
}

}  // namespace tarvo
