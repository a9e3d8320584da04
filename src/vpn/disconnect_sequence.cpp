#include "vpn/disconnect_sequence.h"

#include <exception>
#include <string>

namespace tarvo {

void DisconnectSequence::HangUpAndDeleteEntry() {
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  // The hang-up waits with the timers running, so a tick can come back here meanwhile (a dial
  // error seen by the monitor, a service verdict, a click). The link and profile are taken now,
  // and a link that an outer call is hanging up is left to it.
  const LinkId link = session.link.link;
  const std::string profileName = session.link.entryName;
  IgnoringErrors([&] {
    if (link == 0 || linksBeingHungUp_.count(link)) return;
    struct BeingHungUp {
      std::set<LinkId>& links;
      LinkId link;
      ~BeingHungUp() { links.erase(link); }
    } mark{linksBeingHungUp_, link};
    linksBeingHungUp_.insert(link);
    DialError result = dialer.HangUp(link, kHangUpWait, true);
    // A dial started meanwhile has a link of its own, which stays.
    if (result == DialError::None && session.link.link == link) session.link.link = 0;
  });
  IgnoringErrors([&] {
    if (!dialer.LoadProfile(profileName)) return;  // no profile of that name
    std::optional<ActiveLink> active = dialer.FirstActiveLink();
    if (active && active->link != 0 && active->profileName == profileName)
      dialer.HangUp(active->link, kHangUpWait, false);
    dialer.DeleteProfile(profileName);
  });
}

void DisconnectSequence::DisconnectLink() {
  Disconnect(Caller::StopButton);
}

void DisconnectSequence::DisconnectForIpChange() {
  Disconnect(Caller::IpChange);
}

void DisconnectSequence::Disconnect(Caller caller) {
  ++disconnects_;
  LinkObserver& observer = link_.observer;
  observer.ShowStatus(link_.Text("disconnecting....", "正在断开"));

  link_.ShowIdleControls(true);
  link_.StopLinkTimers();

  observer.ShowNote(link_.Text("Disconnected", "连接已断开"));
  observer.ShowStatus(link_.Text("Disconected", "连接已经断开"));
  observer.DimLinkTexts();

  link_.ResetCounters();
  link_.timer(LinkTimer::linkCheck).Stop();
  link_.timer(LinkTimer::redialCheck).Stop();
  HangUpAndDeleteEntry();

  if (caller == Caller::StopButton) link_.timer(LinkTimer::autoIpChange).Stop();
  link_.CleanUpLinkRoutes();
}

}  // namespace tarvo
