#include "vpn/link_monitor.h"

#include <exception>

#include "app/texts.h"
#include "net/route_steps.h"
#include "net/route_texts.h"
#include "vpn/link_texts.h"

namespace tarvo {

void LinkMonitor::ConnectedSteps() {
  Session& session = link_.session;
  session.VpnConnected = true;
  link_.state().SetFontColor(MainControl::statuslabel, FontColor::Red);
  ShowConnectedTexts();
  if (std::string note = link_.OpenFirewallToLink(); !note.empty())
    link_.state().SetCaption(MainControl::StatusBar1Panel0, note);
  AddGameRoutes();

  link_.state().SetEnabled(MainControl::btn_speed, false);
  link_.state().SetEnabled(MainControl::vt1, false);
  link_.timer(MainTimer::rast12).Start();
  link_.state().SetEnabled(MainControl::btn_disconn, true);

  if (session.AccountCredentialsUsed) {
    link_.timer(MainTimer::statuscheck).Stop();
  } else {
    link_.timer(MainTimer::statuscheck).Start();
    link_.accountChecks.StartExpiryCheck();
  }
  link_.timer(MainTimer::autodialstatus).Start();
}

void LinkMonitor::ShowConnectedTexts() {
  link_.state().SetCaption(MainControl::statuslabel, link_.Text("Connected", "连接成功"));
  link_.state().SetCaption(MainControl::StatusBar1Panel0,
                           link_.Text("Connected", "服务器连接成功"));
}

void LinkMonitor::AddGameRoutes() {
  Session& session = link_.session;
  std::string routeSet = link_.state().Text(MainControl::routetype);
  if (session.GameRoutesAdded || link_.main.CurrentRouteMode() != RouteMode::PerGame ||
      routeSet.empty())
    return;
  try {
    LoadGameRoutes(
        session.RouteListIni, routeSet, session.LangMode,
        [this] { return link_.LinkClientAddress(); }, link_.routes.routerlist);
    std::vector<RouteSteps::SkippedEntry> skipped = AddGameRoutesOnce(link_.routes, session);
    if (!skipped.empty())
      link_.state().SetCaption(
          MainControl::StatusBar1Panel0,
          SkippedRouteEntriesNote(session.LangMode, routeSet, skipped.size(), skipped.front().entry,
                                  skipped.front().fault));
  } catch (const std::exception&) {
  }
}

void LinkMonitor::dialupstatusTimer() {
  Dialer& dialer = link_.dialer;
  bool connected = dialer.GetMessText() == kConnectedMessText;
  int state = dialer.ConnectState();
  // The L2TP daemon starts the link's pppd during the dial.
  for (const StartedProcess& process : dialer.TakeStartedProcesses())
    link_.routes.JournalStartedProcess(process);
  if (connected || state == kRasConnected) {
    ConnectedSteps();
    dialer.DeletePhonebook(link_.session.DialEntryName);
    link_.timer(MainTimer::dialupcheck).Stop();
    link_.timer(MainTimer::dialupstatus).Stop();
    link_.session.ExpiryHintCount = 0;
    return;
  }
  link_.state().SetFontColor(MainControl::statuslabel, FontColor::Red);
  if (IsDialError(state)) EndFailedDial(state);
}

void LinkMonitor::EndFailedDial(int error) {
  Session& session = link_.session;
  link_.state().SetCaption(MainControl::statuslabel, DialErrorText(session.LangMode, error));
  link_.ShowIdleControls(false);
  link_.StopLinkTimers();

  link_.dialer.ResetPerfStats();
  disconnect_.HangUpAndDeleteEntry();
  link_.timer(MainTimer::dialupcheck).Stop();
  link_.timer(MainTimer::dialupstatus).Stop();
  session.ExpiryHintCount = 0;

  link_.CleanUpLinkRoutes();
  RestartAutoIpChange();
}

void LinkMonitor::dialupcheckTimer() {
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  dialer.CurrentStatusEx(session.RasConnHandle, kSubEntry);
  dialer.SetPerfRasConn(kPerfConnectionSlot, session.RasConnHandle);
  if (dialer.ConnectState() == kRasConnected)
    ConnectedSteps();
  else
    EndUnansweredDial();

  dialer.DeletePhonebook(session.DialEntryName);
  RestartAutoIpChange();
  link_.timer(MainTimer::dialupcheck).Stop();
  session.ExpiryHintCount = 0;
}

void LinkMonitor::EndUnansweredDial() {
  link_.ShowStatus(link_.Text("Unable to connect, please replace the other line retry",
                              "不能连接，请更换其它线路再试"),
                   FontColor::Red);
  link_.ShowIdleControls(true);
  link_.StopLinkTimers();
  disconnect_.HangUpAndDeleteEntry();
  link_.CleanUpLinkRoutes();
  // dialupstatus keeps running: it finds no dial and gives no verdict.
}

void LinkMonitor::RestartAutoIpChange() {
  Timer& autochangeline = link_.timer(MainTimer::autochangeline);
  std::optional<int> interval = link_.AutoIpChangeIntervalMs();
  if (!interval || !autochangeline.Running()) return;
  autochangeline.Stop();
  link_.scheduler.WaitPumping(kRestartPauseMs);
  autochangeline.SetInterval(*interval);
  ipChange_.autochangelineTimer();
  autochangeline.Start();
}

void LinkMonitor::Timer2Timer() {
  Session& session = link_.session;
  int lang = session.LangMode;
  std::string balloon = lang == kLangEnglish
                            ? "UserName:" + session.UserName + "\n" + session.LoginReply
                            : ChineseText(lang, "用户名:") + session.UserName + "\n" +
                                  ChineseText(lang, session.LoginReply);
  if (link_.dialer.GetMessText() != kConnectedMessText) return;

  ShowConnectedTexts();
  if (session.MinimizeOnConnect == kPreferenceOn) link_.view.MinimizeToTray();
  const std::string caption = link_.state().Caption(MainControl::frmmain);
  link_.state().SetCaption(MainControl::RzTrayIcon1, caption);
  link_.view.ShowBalloon(caption, balloon, kBalloonTimeoutMs);
  link_.timer(MainTimer::Timer2).Stop();
  EndBatchTest();
}

void LinkMonitor::EndBatchTest() {
  link_.session.SpeedTestRunning = false;
  link_.state().SetCaption(MainControl::btn_speed, link_.Text("Bat Speed", "批量测速"));
  if (endBatchTest_) endBatchTest_();
  link_.timer(MainTimer::Timer1).Stop();
}

void LinkMonitor::rast12Timer() {
  if (!link_.ReadCountersWhenConnected()) return;
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;
  auto online = std::chrono::duration_cast<std::chrono::milliseconds>(link_.scheduler.Now() -
                                                                      session.ConnectTime);
  std::string text = TrafficText(session.LangMode, dialer.PerfXmitCur(kPerfCounterSlot),
                                 dialer.PerfRecvCur(kPerfCounterSlot), online);
  WindowState<MainControl>& state = link_.state();
  state.SetCaption(MainControl::StatusBar1Panel1, text);
  state.SetCaption(MainControl::datalabel, text);
  state.SetFontColor(MainControl::datalabel, FontColor::Red);
  state.SetFontColor(MainControl::statuslabel, FontColor::Red);
  state.SetFontColor(MainControl::linelabel, FontColor::Red);
}

}  // namespace tarvo
