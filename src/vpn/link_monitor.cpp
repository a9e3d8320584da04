/*
 * Runs the ticks of the timers that watch a dial and its link. CheckDialStatus and
 * CheckLinkVerdict both end in ConnectedSteps when the dialer reports the link up. Otherwise
 * CheckDialStatus waits for a failure phase, while CheckLinkVerdict gives up at once. Each failing
 * path then hangs up through the disconnect sequence, cleans up the routes and restarts a running
 * automatic IP change. ShowConnectedBalloon and ShowTraffic only read the link and report it
 * through the observer. All shared state lives in the LinkContext.
 */
#include "vpn/link_monitor.h"

#include <exception>

#include "lines/line_catalogue.h"
#include "net/route_steps.h"
#include "net/route_texts.h"
#include "protocol/texts.h"
#include "vpn/link_texts.h"

namespace tarvo {

void LinkMonitor::ConnectedSteps() {
  Session& session = link_.session;
  session.link.connected = true;
  link_.observer.HighlightStatus();
  ShowConnectedTexts();
  // The firewall is opened before the game routes and the stage change; a failure there only adds
  // a note, and the link stays up.
  if (std::string note = link_.OpenFirewallToLink(); !note.empty()) link_.observer.ShowNote(note);
  AddGameRoutes();

  link_.observer.StageChanged(LinkStage::Up);
  link_.timer(LinkTimer::traffic).Start();

  // With account credentials no status report and no expiry check run. The report timer is stopped
  // explicitly, so one left running does not go on.
  if (session.link.accountCredentialsUsed) {
    link_.timer(LinkTimer::statusReport).Stop();
  } else {
    link_.timer(LinkTimer::statusReport).Start();
    link_.expiry.StartExpiryCheck();
  }
  link_.timer(LinkTimer::redialCheck).Start();
}

void LinkMonitor::ShowConnectedTexts() {
  link_.observer.ShowStatus(link_.Text("Connected", "连接成功"));
  link_.observer.ShowNote(link_.Text("Connected", "服务器连接成功"));
}

void LinkMonitor::AddGameRoutes() {
  Session& session = link_.session;
  // A copy, so the route set used here does not change while routes are loaded.
  const std::string routeSet = link_.request.routeSet;
  // Returns when the session already records the game routes as added, when the link is not in
  // per-game mode, or when no route set was asked for.
  if (session.changes.gameRoutesAdded || link_.request.routeMode != RouteMode::PerGame ||
      routeSet.empty())
    return;
  // Any exception from loading or adding ends this step with no note; the link stays up without
  // game routes.
  try {
    // The client address is passed as a callback, so it is read only when the loader asks for it.
    LoadGameRoutes(
        session.catalogue.routeList, routeSet, session.language,
        [this] { return link_.LinkClientAddress(); }, link_.routes.gameRoutes);
    std::vector<RouteSteps::SkippedEntry> skipped = AddGameRoutesOnce(link_.routes, session);
    // Only the count of skipped entries, the first one and its fault reach the note.
    if (!skipped.empty())
      link_.observer.ShowNote(
          SkippedRouteEntriesNote(session.language, routeSet, skipped.size(), skipped.front().entry,
                                  skipped.front().fault));
  } catch (const std::exception&) {
  }
}

void LinkMonitor::CheckDialStatus() {
  Dialer& dialer = link_.dialer;
  // One reading of the state a tick: each may be a question to the helper.
  const LinkState state = link_.LinkStateNow();
  // The L2TP daemon starts the link's pppd during the dial.
  for (const StartedProcess& process : dialer.TakeStartedProcesses())
    link_.routes.JournalStartedProcess(process);
  // Stopping both dial timers makes this branch run once per dial; the expiry hint count starts
  // again at zero for the new link.
  if (state.phase == LinkPhase::Up) {
    ConnectedSteps();
    dialer.DeleteProfile(link_.session.link.entryName);
    link_.timer(LinkTimer::linkCheck).Stop();
    link_.timer(LinkTimer::linkStatus).Stop();
    link_.session.account.expiryHintCount = 0;
    return;
  }
  // Any phase other than Up and Failed is a dial still in progress: the status is only
  // highlighted, and the next tick looks again.
  link_.observer.HighlightStatus();
  if (state.phase == LinkPhase::Failed) EndFailedDial(state.failure);
}

void LinkMonitor::EndFailedDial(DialError error) {
  Session& session = link_.session;
  link_.observer.ShowStatus(DialErrorText(session.language, error));
  // Passing false keeps the route set locked on this path.
  link_.ShowIdleControls(false);
  link_.StopLinkTimers();

  link_.ResetCounters();
  disconnect_.HangUpAndDeleteEntry();
  link_.timer(LinkTimer::linkCheck).Stop();
  link_.timer(LinkTimer::linkStatus).Stop();
  session.account.expiryHintCount = 0;

  link_.CleanUpLinkRoutes();
  RestartAutoIpChange();
}

// Runs once per dial, because linkCheck is stopped at the end, whatever state the link is in. The
// profile deletion and the restart of the automatic IP change happen in both outcomes.
void LinkMonitor::CheckLinkVerdict() {
  Session& session = link_.session;
  if (link_.LinkStateNow().phase == LinkPhase::Up)
    ConnectedSteps();
  else
    EndUnansweredDial();

  link_.dialer.DeleteProfile(session.link.entryName);
  RestartAutoIpChange();
  link_.timer(LinkTimer::linkCheck).Stop();
  session.account.expiryHintCount = 0;
}

void LinkMonitor::EndUnansweredDial() {
  link_.ShowStatus(link_.Text("Unable to connect, please replace the other line retry",
                              "不能连接，请更换其它线路再试"));
  link_.ShowIdleControls(true);
  link_.StopLinkTimers();
  disconnect_.HangUpAndDeleteEntry();
  link_.CleanUpLinkRoutes();
  // linkStatus keeps running: it finds no dial and gives no verdict.
}

void LinkMonitor::RestartAutoIpChange() {
  Timer& autoIpChange = link_.timer(LinkTimer::autoIpChange);
  std::optional<int> interval = link_.AutoIpChangeIntervalMs();
  // Acts only on an automatic change that is already running and has a valid interval; otherwise
  // it does nothing.
  if (!interval || !autoIpChange.Running()) return;
  autoIpChange.Stop();
  // WaitPumping pauses one second while still handling events, before the next change is dialled.
  link_.scheduler.WaitPumping(kRestartPauseMs);
  // The interval is read again here, so a changed setting takes effect on this restart.
  autoIpChange.SetInterval(*interval);
  ipChange_.ChangeIpOnTimer();
  autoIpChange.Start();
}

void LinkMonitor::ShowConnectedBalloon() {
  Session& session = link_.session;
  int lang = session.language;
  // The balloon is built before the state check: the English text as it stands, other languages
  // through ChineseText.
  std::string balloon =
      lang == kLangEnglish
          ? "UserName:" + session.account.userName + "\n" + session.account.loginReply
          : ChineseText(lang, "用户名:") + session.account.userName + "\n" +
                ChineseText(lang, session.account.loginReply);
  // While the link is not up, the balloon timer keeps running, and the next tick tries again.
  if (link_.LinkStateNow().phase != LinkPhase::Up) return;

  ShowConnectedTexts();
  link_.timer(LinkTimer::connectedBalloon).Stop();
  link_.observer.LinkAnnounced(balloon);
}

void LinkMonitor::ShowTraffic() {
  // When the link is not up, nothing is shown, and the last traffic text stays.
  if (!link_.ReadCountersWhenConnected()) return;
  Session& session = link_.session;
  // Time online is measured on the scheduler's clock from the session's connect time.
  auto online = std::chrono::duration_cast<std::chrono::milliseconds>(link_.scheduler.Now() -
                                                                      session.link.connectTime);
  std::string text =
      TrafficText(session.language, link_.counters.sent, link_.counters.received, online);
  link_.observer.ShowTraffic(text);
}

}  // namespace tarvo
