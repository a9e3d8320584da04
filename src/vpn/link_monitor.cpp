#include "vpn/link_monitor.h"

#include <exception>

#include "net/route_steps.h"
#include "net/route_texts.h"
#include "protocol/texts.h"
#include "vpn/link_texts.h"

namespace tarvo {

void LinkMonitor::ConnectedSteps() {
  Session& session = link_.session;
  session.link.connected = true;
  link_.state().SetFontColor(MainControl::linkStatusLabel, FontColor::Red);
  ShowConnectedTexts();
  if (std::string note = link_.OpenFirewallToLink(); !note.empty())
    link_.state().SetCaption(MainControl::statusBarMessage, note);
  AddGameRoutes();

  link_.state().SetEnabled(MainControl::batchTestButton, false);
  link_.state().SetEnabled(MainControl::lineTable, false);
  link_.timer(MainTimer::traffic).Start();
  link_.state().SetEnabled(MainControl::disconnectButton, true);

  if (session.link.accountCredentialsUsed) {
    link_.timer(MainTimer::statusReport).Stop();
  } else {
    link_.timer(MainTimer::statusReport).Start();
    link_.accountChecks.StartExpiryCheck();
  }
  link_.timer(MainTimer::redialCheck).Start();
}

void LinkMonitor::ShowConnectedTexts() {
  link_.state().SetCaption(MainControl::linkStatusLabel, link_.Text("Connected", "连接成功"));
  link_.state().SetCaption(MainControl::statusBarMessage,
                           link_.Text("Connected", "服务器连接成功"));
}

void LinkMonitor::AddGameRoutes() {
  Session& session = link_.session;
  std::string routeSet = link_.state().Text(MainControl::routeSetList);
  if (session.changes.gameRoutesAdded || link_.main.CurrentRouteMode() != RouteMode::PerGame ||
      routeSet.empty())
    return;
  try {
    LoadGameRoutes(
        session.catalogue.routeList, routeSet, session.language,
        [this] { return link_.LinkClientAddress(); }, link_.routes.gameRoutes);
    std::vector<RouteSteps::SkippedEntry> skipped = AddGameRoutesOnce(link_.routes, session);
    if (!skipped.empty())
      link_.state().SetCaption(
          MainControl::statusBarMessage,
          SkippedRouteEntriesNote(session.language, routeSet, skipped.size(), skipped.front().entry,
                                  skipped.front().fault));
  } catch (const std::exception&) {
  }
}

void LinkMonitor::CheckDialStatus() {
  Dialer& dialer = link_.dialer;
  bool connected = dialer.GetMessText() == kConnectedMessText;
  int state = dialer.ConnectState();
  // The L2TP daemon starts the link's pppd during the dial.
  for (const StartedProcess& process : dialer.TakeStartedProcesses())
    link_.routes.JournalStartedProcess(process);
  if (connected || state == kRasConnected) {
    ConnectedSteps();
    dialer.DeletePhonebook(link_.session.link.entryName);
    link_.timer(MainTimer::linkCheck).Stop();
    link_.timer(MainTimer::linkStatus).Stop();
    link_.session.account.expiryHintCount = 0;
    return;
  }
  link_.state().SetFontColor(MainControl::linkStatusLabel, FontColor::Red);
  if (IsDialError(state)) EndFailedDial(state);
}

void LinkMonitor::EndFailedDial(int error) {
  Session& session = link_.session;
  link_.state().SetCaption(MainControl::linkStatusLabel, DialErrorText(session.language, error));
  link_.ShowIdleControls(false);
  link_.StopLinkTimers();

  link_.dialer.ResetPerfStats();
  disconnect_.HangUpAndDeleteEntry();
  link_.timer(MainTimer::linkCheck).Stop();
  link_.timer(MainTimer::linkStatus).Stop();
  session.account.expiryHintCount = 0;

  link_.CleanUpLinkRoutes();
  RestartAutoIpChange();
}

void LinkMonitor::CheckLinkVerdict() {
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  dialer.CurrentStatusEx(session.link.handle, kSubEntry);
  dialer.SetPerfRasConn(kPerfConnectionSlot, session.link.handle);
  if (dialer.ConnectState() == kRasConnected)
    ConnectedSteps();
  else
    EndUnansweredDial();

  dialer.DeletePhonebook(session.link.entryName);
  RestartAutoIpChange();
  link_.timer(MainTimer::linkCheck).Stop();
  session.account.expiryHintCount = 0;
}

void LinkMonitor::EndUnansweredDial() {
  link_.ShowStatus(link_.Text("Unable to connect, please replace the other line retry",
                              "不能连接，请更换其它线路再试"),
                   FontColor::Red);
  link_.ShowIdleControls(true);
  link_.StopLinkTimers();
  disconnect_.HangUpAndDeleteEntry();
  link_.CleanUpLinkRoutes();
  // linkStatus keeps running: it finds no dial and gives no verdict.
}

void LinkMonitor::RestartAutoIpChange() {
  Timer& autoIpChange = link_.timer(MainTimer::autoIpChange);
  std::optional<int> interval = link_.AutoIpChangeIntervalMs();
  if (!interval || !autoIpChange.Running()) return;
  autoIpChange.Stop();
  link_.scheduler.WaitPumping(kRestartPauseMs);
  autoIpChange.SetInterval(*interval);
  ipChange_.ChangeIpOnTimer();
  autoIpChange.Start();
}

void LinkMonitor::ShowConnectedBalloon() {
  Session& session = link_.session;
  int lang = session.language;
  std::string balloon =
      lang == kLangEnglish
          ? "UserName:" + session.account.userName + "\n" + session.account.loginReply
          : ChineseText(lang, "用户名:") + session.account.userName + "\n" +
                ChineseText(lang, session.account.loginReply);
  if (link_.dialer.GetMessText() != kConnectedMessText) return;

  ShowConnectedTexts();
  if (session.preferences.minimizeOnConnect == kPreferenceOn) link_.view.MinimizeToTray();
  const std::string caption = link_.state().Caption(MainControl::window);
  link_.state().SetCaption(MainControl::trayIcon, caption);
  link_.view.ShowBalloon(caption, balloon, kBalloonTimeoutMs);
  link_.timer(MainTimer::connectedBalloon).Stop();
  EndBatchTest();
}

void LinkMonitor::EndBatchTest() {
  link_.session.lines.speedTestRunning = false;
  link_.state().SetCaption(MainControl::batchTestButton, link_.Text("Bat Speed", "批量测速"));
  if (endBatchTest_) endBatchTest_();
  link_.timer(MainTimer::tableResort).Stop();
}

void LinkMonitor::ShowTraffic() {
  if (!link_.ReadCountersWhenConnected()) return;
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  auto online = std::chrono::duration_cast<std::chrono::milliseconds>(link_.scheduler.Now() -
                                                                      session.link.connectTime);
  std::string text = TrafficText(session.language, dialer.PerfXmitCur(kPerfCounterSlot),
                                 dialer.PerfRecvCur(kPerfCounterSlot), online);
  WindowState<MainControl>& state = link_.state();
  state.SetCaption(MainControl::statusBarTraffic, text);
  state.SetCaption(MainControl::linkTrafficLabel, text);
  state.SetFontColor(MainControl::linkTrafficLabel, FontColor::Red);
  state.SetFontColor(MainControl::linkStatusLabel, FontColor::Red);
  state.SetFontColor(MainControl::linkLineLabel, FontColor::Red);
}

}  // namespace tarvo
