#pragma once
// The redial watch `redialCheck`: while a link is up it looks every 20 seconds (then every
// AutoRedialSeconds) whether the link has dropped; a drop returns the window to idle and, with
// automatic redial on, dials again at once. It stops for good after 200 redials until the next
// link comes up.
#include "vpn/connect_sequence.h"
#include "vpn/disconnect_sequence.h"
#include "vpn/link_context.h"

namespace tarvo {

class RedialWatch {
 public:
  static constexpr int kRedialLimit = 200;

  RedialWatch(LinkContext& link, DisconnectSequence& disconnect, ConnectSequence& connect)
      : link_(link), disconnect_(disconnect), connect_(connect) {}

  // Every error of the tick is ignored.
  void CheckForRedial();

 private:
  void EndDroppedLink();
  void Redial();

  LinkContext& link_;
  DisconnectSequence& disconnect_;
  ConnectSequence& connect_;
};

}  // namespace tarvo
