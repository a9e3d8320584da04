#include "vpn/redial_watch.h"

#include <cstdint>
#include <exception>

#include "util/text.h"

namespace tarvo {

void RedialWatch::CheckForRedial() {
  try {
    // Only a link that was up and has ended; a link that is gone (unknown) is never redialled.
    if (link_.LinkStateNow().phase != LinkPhase::Ended) return;
    EndDroppedLink();
    Redial();
  } catch (const std::exception&) {
  }
}

void RedialWatch::EndDroppedLink() {
  Session& session = link_.session;
  session.link.connected = false;
  link_.ShowStatus(link_.Text("Disconnected", "已停止加速"));
  link_.observer.ShowBalloon(link_.Text("Status Info", "断开提示"),
                             link_.Text("vpn is disconnected", "已经停止加速"));
  link_.ShowIdleControls(false);
  disconnect_.HangUpAndDeleteEntry();
  link_.StopLinkTimers();
  link_.timer(LinkTimer::linkCheck).Stop();
  session.account.expiryHintCount = 0;
  link_.CleanUpLinkRoutes();
}

void RedialWatch::Redial() {
  Session& session = link_.session;
  Timer& watch = link_.timer(LinkTimer::redialCheck);
  if (session.preferences.autoRedialOn) {
    try {
      connect_.ConnectChosenLine();
      ++session.link.redialCount;
    } catch (const std::exception&) {
    }
    // An interval that is not a whole number of seconds leaves the watch's as it is.
    std::optional<int> seconds = session.preferences.autoRedialSeconds;
    if (seconds && *seconds > 0 && *seconds <= INT32_MAX / kMsPerSecond)
      watch.SetInterval(*seconds * kMsPerSecond);
  }
  if (session.link.redialCount >= kRedialLimit) watch.Stop();
}

}  // namespace tarvo
