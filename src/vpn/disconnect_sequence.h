#pragma once
// Ending a link: the hang-up of the link this program dialled last together with its profile,
// and the disconnect sequence of the "停止加速" button with its twin for the IP change.
#include <chrono>
#include <cstdint>
#include <set>

#include "vpn/link_context.h"

namespace tarvo {

class DisconnectSequence {
 public:
  static constexpr std::chrono::milliseconds kHangUpWait{3000};

  explicit DisconnectSequence(LinkContext& link) : link_(link) {}

  // Hangs up the link dialled last (a failed hang-up keeps it in the session, so the next call
  // tries again) and deletes the profile of the session's entry name, hanging up a link still
  // running from that profile first. Never raises. Safe to call again from a timer while it
  // waits: the inner call leaves the link being hung up to the outer one.
  void HangUpAndDeleteEntry();

  // The disconnect: idle controls and texts, counters reset, link hung up, the automatic IP
  // change stopped, the link's routes removed. Safe with no link. The local network lock's
  // missing default route stays missing.
  void DisconnectLink();
  // The same for the IP change, leaving the automatic IP change running.
  void DisconnectForIpChange();
  // How many disconnects have run so far (a connect that waited sees whether one came between).
  uint64_t Disconnects() const { return disconnects_; }

 private:
  enum class Caller { StopButton, IpChange };
  void Disconnect(Caller caller);

  LinkContext& link_;
  std::set<LinkId> linksBeingHungUp_;
  uint64_t disconnects_ = 0;
};

}  // namespace tarvo
