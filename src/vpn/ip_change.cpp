/*
 * Moves the link to another row of the line table, either on the automatic timer or on the hot
 * key. Each path waits while pumping events, then hangs up through the disconnect's IP-change
 * twin, optionally clears browser data, and then DialNextLine picks the following row and
 * reconnects. Hot-key changes are limited by the ipChangeRateLimit timer, which
 * EndIpChangeRateLimit stops, and by a flag held while a hot-key change runs.
 */
#include "vpn/ip_change.h"

#include <exception>

namespace tarvo {

void IpChange::ChangeIpOnTimer() {
  Session& session = link_.session;
  if (!session.preferences.autoIpChangeOn) return;
  link_.ShowStatus(link_.Text("ready to connect next line...", "正在准备连接下一条线路"));
  // Pumping keeps other timers and input alive during the pause, so they can run here meanwhile.
  link_.scheduler.WaitPumping(kAutoPauseMs);
  disconnect_.DisconnectForIpChange();
  if (session.preferences.autoIpChangeClearsBrowser) ClearBrowserData();
  DialNextLine();
}

void IpChange::ChangeIp() {
  Timer& rateLimit = link_.timer(LinkTimer::ipChangeRateLimit);
  // A change still running counts as the previous change: the limit runs from its end.
  if (rateLimit.Running() || hotkeyChangeRunning_) {
    link_.observer.ShowMessage(
        MessageIcon::Warning,
        link_.Text("You replace the IP too much, do not tired, please wait a moment",
                   "你更换IP太频繁了，别累坏了，请稍等一下即可"));
    return;
  }
  Session& session = link_.session;
  if (session.preferences.hotkeyOn) {
    // The guard sets the flag for the whole change and clears it on every exit, exceptions
    // included.
    struct RunningFlag {
      bool& flag;
      explicit RunningFlag(bool& f) : flag(f) { flag = true; }
      ~RunningFlag() { flag = false; }
    } running(hotkeyChangeRunning_);
    link_.ShowStatus(link_.Text("ready to connect next line...", "正在准备连接下一条线路"));
    link_.scheduler.WaitPumping(kHotkeyPauseMs);
    if (session.preferences.hotkeyClearsBrowser) ClearBrowserData();
    // The hot-key change counts from the row focused in the table, not from the line dialled last.
    session.link.currentLine = link_.chooser.FocusLineTable();
    disconnect_.DisconnectForIpChange();
    DialNextLine();
  }
  rateLimit.Start();
}

void IpChange::EndIpChangeRateLimit() {
  // After the timer's tick, a further 12-second pumped wait passes before new changes are allowed.
  link_.scheduler.WaitPumping(kRateLimitTailMs);
  link_.timer(LinkTimer::ipChangeRateLimit).Stop();
}

void IpChange::ClearBrowserData() {
  link_.ShowStatus(link_.Text("cleaning IE cache and cookies", "正在清理缓存和cookies"));
  link_.scheduler.WaitPumping(kCleanPauseMs);
  // Without a browser, the status text and the pause still happen, but nothing is cleared.
  if (!link_.browser) return;
  link_.browser->ClearIeCookies();
  link_.browser->ClearIeCache();
}

void IpChange::DialNextLine() {
  std::shared_ptr<LineRecord> current = link_.session.link.currentLine.lock();
  // With no other row, the chosen line stays.
  if (std::shared_ptr<LineRecord> next = link_.chooser.ChooseRowAfter(current.get()))
    link_.session.link.currentLine = next;
  link_.scheduler.WaitPumping(kRedialPauseMs);
  // Errors from the reconnect are swallowed here, so they do not reach the timer or the hot-key
  // handler.
  IgnoringErrors([&] { connect_.ReconnectForIpChange(); });
}

}  // namespace tarvo
