#include "vpn/ip_change.h"

#include <exception>

namespace tarvo {

void IpChange::ChangeIpOnTimer() {
  Session& session = link_.session;
  if (session.preferences.autoIpChangeOn != kPreferenceOn) return;
  link_.ShowStatus(link_.Text("ready to connect next line...", "正在准备连接下一条线路"),
                   FontColor::Red);
  link_.scheduler.WaitPumping(kAutoPauseMs);
  disconnect_.DisconnectForIpChange();
  if (session.preferences.autoIpChangeClearsBrowser == kPreferenceOn) ClearBrowserData();
  DialNextLine();
}

void IpChange::ChangeIp() {
  Timer& rateLimit = link_.timer(MainTimer::ipChangeRateLimit);
  // A change still running counts as the previous change: the limit runs from its end.
  if (rateLimit.Running() || hotkeyChangeRunning_) {
    link_.view.ShowMessage(
        MessageIcon::Warning,
        link_.Text("You replace the IP too much, do not tired, please wait a moment",
                   "你更换IP太频繁了，别累坏了，请稍等一下即可"));
    return;
  }
  Session& session = link_.session;
  if (session.preferences.hotkeyOn == kPreferenceOn) {
    struct RunningFlag {
      bool& flag;
      explicit RunningFlag(bool& f) : flag(f) { flag = true; }
      ~RunningFlag() { flag = false; }
    } running(hotkeyChangeRunning_);
    link_.ShowStatus(link_.Text("ready to connect next line...", "正在准备连接下一条线路"),
                     FontColor::Red);
    link_.scheduler.WaitPumping(kHotkeyPauseMs);
    if (session.preferences.hotkeyClearsBrowser == kPreferenceOn) ClearBrowserData();
    link_.view.SetFocus(static_cast<int>(MainControl::lineTable));
    session.link.currentLine = link_.main.table().Focused();
    disconnect_.DisconnectForIpChange();
    DialNextLine();
  }
  rateLimit.Start();
}

void IpChange::EndIpChangeRateLimit() {
  link_.scheduler.WaitPumping(kRateLimitTailMs);
  link_.timer(MainTimer::ipChangeRateLimit).Stop();
}

void IpChange::ClearBrowserData() {
  link_.ShowStatus(link_.Text("cleaning IE cache and cookies", "正在清理缓存和cookies"),
                   FontColor::Red);
  link_.scheduler.WaitPumping(kCleanPauseMs);
  if (!link_.browser) return;
  link_.browser->ClearIeCookies();
  link_.browser->ClearIeCache();
}

void IpChange::DialNextLine() {
  if (link_.main.table().RowCount() != 1) StepToNextLine();
  link_.scheduler.WaitPumping(kRedialPauseMs);
  IgnoringErrors([&] { connect_.ReconnectForIpChange(); });
}

void IpChange::StepToNextLine() {
  LineTable& table = link_.main.table();
  std::shared_ptr<LineRecord> current = link_.session.link.currentLine.lock();
  std::shared_ptr<LineRecord> next = table.RowAfter(current.get());
  if (!next) return;  // an empty table: the line list keeps its line
  table.SetFocused(next);
  link_.session.link.currentLine = next;
  link_.main.selection().SelectLine(next->name, false);
}

}  // namespace tarvo
