#pragma once
// The four timers that watch a dial and the link it brings up: `linkStatus` (every second)
// decides whether the dial succeeded or failed, `linkCheck` gives a verdict 17 seconds after
// the dial whatever the state, `connectedBalloon` announces the link, and `traffic` shows the
// traffic counters and the time online.
#include "vpn/disconnect_sequence.h"
#include "vpn/ip_change.h"
#include "vpn/link_context.h"

namespace tarvo {

class LinkMonitor {
 public:
  static constexpr int kRestartPauseMs = 1000;

  LinkMonitor(LinkContext& link, DisconnectSequence& disconnect, IpChange& ipChange)
      : link_(link), disconnect_(disconnect), ipChange_(ipChange) {}

  void CheckDialStatus();
  void CheckLinkVerdict();
  void ShowConnectedBalloon();
  void ShowTraffic();

  // The steps every monitor runs when it finds the link up: connected texts, the game routes,
  // the counters, the status report or not, the redial watch.
  void ConnectedSteps();

 private:
  void ShowConnectedTexts();
  void AddGameRoutes();
  // A dial error seen by linkStatus: its text, the idle window, the hang-up and clean-up.
  void EndFailedDial(DialError error);
  // No link at the linkCheck tick.
  void EndUnansweredDial();
  // While the automatic IP change runs, the next line is dialled at once.
  void RestartAutoIpChange();

  LinkContext& link_;
  DisconnectSequence& disconnect_;
  IpChange& ipChange_;
};

}  // namespace tarvo
