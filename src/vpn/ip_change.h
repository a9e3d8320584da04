#pragma once
// Changing the IP: hanging up and dialling the next line of the line table, every N seconds
// (`autoIpChange`) or on the hot key (`ChangeIp`), which refuses a new change for 27
// seconds after the previous one ended (`ipChangeRateLimit`). Both may first clear the embedded
// browser's cookies and cache.
#include "vpn/connect_sequence.h"
#include "vpn/disconnect_sequence.h"
#include "vpn/link_context.h"

namespace tarvo {

class IpChange {
 public:
  static constexpr int kAutoPauseMs = 1000;       // before the automatic change hangs up
  static constexpr int kHotkeyPauseMs = 2000;     // before the hot-key change hangs up
  static constexpr int kCleanPauseMs = 1000;      // before the browser data is cleared
  static constexpr int kRedialPauseMs = 2000;     // between the hang-up and the new dial
  static constexpr int kRateLimitTailMs = 12000;  // ipChangeRateLimit's own wait after its tick

  IpChange(LinkContext& link, DisconnectSequence& disconnect, ConnectSequence& connect)
      : link_(link), disconnect_(disconnect), connect_(connect) {}

  // The automatic change, from the line dialled last. Does nothing (and leaves its timer
  // running) while the automatic change is switched off.
  void ChangeIpOnTimer();
  // The one-key change, from the row focused in the table, rate-limited.
  void ChangeIp();
  void EndIpChangeRateLimit();

 private:
  void ClearBrowserData();
  // Dials the line after the link's line, or the same line again when the table has no other
  // row.
  void DialNextLine();

  LinkContext& link_;
  DisconnectSequence& disconnect_;
  ConnectSequence& connect_;
  bool hotkeyChangeRunning_ = false;
};

}  // namespace tarvo
