#include "vpn/disconnect_sequence.h"

#include <exception>
#include <string>

namespace tarvo {

void DisconnectSequence::HangUpAndDeleteEntry() {
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  // The hang-up waits with the timers running, so a tick can come back here meanwhile (a dial
  // error seen by the monitor, a service verdict, a click). The handle and entry are taken now,
  // and a handle that an outer call is hanging up is left to it.
  const RasHandle handle = session.link.handle;
  const std::string entryName = session.link.entryName;
  IgnoringErrors([&] {
    if (handle == 0 || handlesBeingHungUp_.count(handle)) return;
    struct BeingHungUp {
      std::set<RasHandle>& handles;
      RasHandle handle;
      ~BeingHungUp() { handles.erase(handle); }
    } mark{handlesBeingHungUp_, handle};
    handlesBeingHungUp_.insert(handle);
    int result = dialer.DisconnectEx(handle, kSubEntry, kHangUpWaitMs, true);
    // A dial started meanwhile has a handle of its own, which stays.
    if (result == kRasSuccess && session.link.handle == handle) session.link.handle = 0;
  });
  IgnoringErrors([&] {
    if (dialer.ValidateName(entryName) == kRasSuccess) return;  // no entry of that name
    ActiveConnection connection;
    if (dialer.GetConnection(connection) == kRasSuccess && connection.CurRasConn != 0 &&
        connection.CurConnName == entryName)
      dialer.DisconnectEx(connection.CurRasConn, kSubEntry, kHangUpWaitMs, false);
    dialer.DeletePhonebook(entryName);
    dialer.DeletePhonebook(entryName);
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

  link_.dialer.ResetPerfStats();
  link_.timer(LinkTimer::linkCheck).Stop();
  link_.timer(LinkTimer::redialCheck).Stop();
  HangUpAndDeleteEntry();

  if (caller == Caller::StopButton) link_.timer(LinkTimer::autoIpChange).Stop();
  link_.CleanUpLinkRoutes();
}

}  // namespace tarvo
