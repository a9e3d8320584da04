#include "vpn/connect_sequence.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "net/lock_firewall.h"
#include "net/network_lock.h"
#include "net/route_texts.h"
#include "protocol/texts.h"
#include "util/address_checks.h"
#include "util/ignoring_errors.h"
#include "util/md5.h"
#include "util/scramble.h"
#include "util/split.h"
#include "util/text.h"
#include "vpn/dial_credentials.h"
#include "vpn/link_stamps.h"
#include "vpn/link_texts.h"

namespace tarvo {

namespace {

// Pieces of a line-list value (from 0): the scrambled server address and the mark.
constexpr std::size_t kAddressPiece = 0;
constexpr std::size_t kMarkPiece = 3;

}  // namespace

void ConnectSequence::ConnectChosenLine() {
  Connect(link_.chooser.ChosenLine(), Caller::ConnectButton);
}

void ConnectSequence::ConnectLine(const ConnectRequest& request) {
  Connect(request, Caller::ConnectButton);
}

void ConnectSequence::ReconnectForIpChange() {
  Connect(link_.chooser.ChosenLine(), Caller::IpChange);
}

void ConnectSequence::Connect(const ConnectRequest& request, Caller caller) {
  Session& session = link_.session;
  const uint64_t connect = ++connectsStarted_;

  session.link.currentLine = request.tableRow;
  if (Trim(request.line).empty()) return;
  link_.request = request;
  link_.ShowBusyControls();
  disconnect_.HangUpAndDeleteEntry();

  std::string serverAddress;
  if (!ReadLineEntry(serverAddress)) return;  // the window stays busy until "停止加速"
  if (!CheckRouteAddresses(serverAddress)) return;
  // The server as the line list names it goes to the service; the routes and the dial take its
  // address.
  std::string dialAddress = serverAddress;
  const uint64_t disconnects = disconnect_.Disconnects();
  // A disconnect or another connect that runs while a look-up waits has the window then.
  auto stillWanted = [&] {
    return connectsStarted_ == connect && disconnect_.Disconnects() == disconnects;
  };
  if (IsHostName(serverAddress) && !IsDottedIpv4(serverAddress)) {
    ShowConnectingTexts();
    std::optional<std::string> resolved = LookUpServer(serverAddress, stillWanted);
    if (!stillWanted()) return;
    if (!resolved) {
      ReportDialNotStarted(DialError::ServerNameNotResolved);
      return;
    }
    dialAddress = *resolved;
    if (!CheckRouteAddresses(dialAddress)) return;
  }
  std::vector<std::string> lockHosts;
  if (link_.lockFirewall && session.preferences.networkLock == NetworkLock::On) {
    lockHosts = LockAllowedHosts(dialAddress, stillWanted);
    if (!stillWanted()) return;
  }
  std::string firewallNote = AdjustRoutes(dialAddress, lockHosts);
  ShowConnectingTexts();
  if (!firewallNote.empty()) link_.observer.ShowNote(firewallNote);

  if (request.protocol == TunnelProtocol::L2tp && !l2tp_.EnsureL2tpReady()) {
    disconnect_.DisconnectLink();
    return;
  }
  session.link.checkCode =
      Md5Hex(session.account.checkKeyA + link_.deployment.checkDigitsC + session.account.checkKeyB);

  LinkProfile profile = ClientLinkProfile(dialAddress, request.protocol, link_.AllTrafficMode());
  session.link.serverAddress = serverAddress;
  if (!ChooseCredentials(serverAddress, profile)) return;

  StampConnection();
  if (!SaveProfile(profile)) return;

  const DialError dialError = StartDial();
  for (const StartedProcess& process : link_.dialer.TakeStartedProcesses())
    link_.routes.JournalStartedProcess(process);
  if (dialError != DialError::None) {
    ReportDialNotStarted(dialError);
    return;
  }
  StartWatching(caller);
}

bool ConnectSequence::ReadLineEntry(std::string& serverAddress) {
  Session& session = link_.session;
  std::string value =
      session.catalogue.lineList.ReadString(link_.request.area, link_.request.line);
  if (value.empty()) {
    link_.observer.ShowMessage(MessageIcon::None,
                           link_.Text("Error occurred, please close the program to run",
                                      "发生错误，请关闭程序再重新运行"));
    return false;
  }
  auto pieces = Split5(value, ",");
  serverAddress = UnscrambleAddress(pieces[kAddressPiece], link_.deployment.scramble);
  session.link.lineGroupCode = pieces[kMarkPiece];
  return true;
}

bool ConnectSequence::CheckRouteAddresses(const std::string& serverAddress) {
  Session& session = link_.session;
  std::string refusal;
  if (!IsUnicastIpv4(serverAddress) && !IsHostName(serverAddress))
    refusal = ServerAddressRefusal(session.language, link_.request.line, serverAddress);
  else if (link_.AllTrafficMode() && !session.changes.bypassRouteAdded &&
           !IsUnicastIpv4(session.service.bypassAddress) &&
           !IsLoopbackIpv4(
               session.service.bypassAddress))  // a service on this machine needs no route
    refusal = BypassAddressRefusal(session.language, session.service.bypassAddress);
  if (refusal.empty()) return true;
  link_.observer.ShowMessage(MessageIcon::None, refusal);
  disconnect_.DisconnectLink();
  link_.observer.ShowStatus(refusal);
  return false;
}

std::string ConnectSequence::AdjustRoutes(const std::string& serverAddress,
                                          const std::vector<std::string>& lockHosts) {
  Session& session = link_.session;
  // The lock's firewall table holds the machine before its route steps begin.
  std::string firewallNote;
  if (link_.lockFirewall) {
    FirewallResult held;
    IgnoringErrors([&] {
      if (session.preferences.networkLock == NetworkLock::On)
        held = link_.lockFirewall->Engage(lockHosts);
      else if (session.preferences.networkLock == NetworkLock::Off)
        held = link_.lockFirewall->Release();
    });
    if (!held.ok) firewallNote = LockFirewallNote(session.language, held.error);
  }
  // The bypass discovery and the lock's discovery both read the machine's default route, so both
  // run before the lock deletes it; the server's host route must exist before the dial.
  if (link_.AllTrafficMode()) AddBypassRouteOnce(link_.routes, link_.session);
  LockAtConnect(link_.routes, link_.session, serverAddress);
  // All traffic through the tunnel: the tunnel's own packets keep the way they had, and pppd's
  // default route is added beside none of the machine's.
  if (link_.AllTrafficMode()) {
    AddTunnelServerRoute(link_.routes, link_.session, serverAddress);
    link_.routes.SetDefaultRoutesAsideForTunnel();
  }
  return firewallNote;
}

std::vector<std::string> ConnectSequence::LockAllowedHosts(
    const std::string& serverAddress, const std::function<bool()>& stillWanted) {
  const Session& session = link_.session;
  const Deployment& deployment = link_.deployment;
  std::vector<std::string> names;
  for (const std::string* hostAndPort :
       {&session.service.host, &session.service.backupHost, &deployment.primaryCheckHost,
        &deployment.fallbackServiceHost, &deployment.accountHost}) {
    std::string host = hostAndPort->substr(0, hostAndPort->rfind(':'));
    if (IsHostName(host) && !IsDottedIpv4(host) &&
        std::find(names.begin(), names.end(), host) == names.end())
      names.push_back(host);
    else if (IsDottedIpv4(host))
      names.push_back(host);  // answered at once
  }
  // The names are looked up together, away from this thread; the wait keeps the window
  // painting. A name that does not resolve in time is left out.
  auto answers = std::make_shared<std::vector<std::optional<std::string>>>(names.size());
  auto answered = std::make_shared<std::size_t>(0);
  for (std::size_t i = 0; i < names.size(); ++i)
    link_.dialer.LookUpServer(names[i], [answers, answered, i](std::optional<std::string> address) {
      (*answers)[i] = std::move(address);
      ++*answered;
    });
  const uint64_t started = link_.scheduler.TickMs();
  while (*answered < names.size() && stillWanted() &&
         link_.scheduler.TickMs() - started < kServerLookupTimeoutMs)
    link_.scheduler.WaitPumping(kServerLookupPollMs);

  // Only unicast addresses can be let through; a loopback service needs no opening.
  std::vector<std::string> hosts{serverAddress};
  auto add = [&hosts](const std::string& address) {
    if (IsUnicastIpv4(address) && std::find(hosts.begin(), hosts.end(), address) == hosts.end())
      hosts.push_back(address);
  };
  add(session.service.bypassAddress);
  for (const std::optional<std::string>& address : *answers)
    if (address) add(*address);
  return hosts;
}

void ConnectSequence::ShowConnectingTexts() {
  link_.observer.ShowStatus(link_.Text("Connecting...", "正在建立连接"));
  link_.observer.ShowNote(link_.Text("Connecting....", "正在建立连接"));
  link_.observer.ShowLine(link_.Text("Line:", "连接线路：") + link_.request.line);
}

bool ConnectSequence::ChooseCredentials(const std::string& serverAddress, LinkProfile& profile) {
  Session& session = link_.session;
  std::optional<DialCredentials> credentials =
      CredentialsByMark(session.link.lineGroupCode, session, link_.deployment);
  if (!credentials) {
    CredentialReply reply = InterpretCredentialReply(QueryCredentials(link_.service, serverAddress),
                                                     session, link_.deployment);
    switch (reply.outcome) {
      case CredentialReply::Outcome::NoAnswer:
        disconnect_.DisconnectLink();
        link_.observer.ShowStatus(
            link_.Text("network quality is poor, please try connecting again or try again later",
                       "服务器繁忙或此时网络质量差，请更换线路或稍后再试"));
        return false;
      case CredentialReply::Outcome::NoUserName:
        link_.observer.ShowMessage(
            MessageIcon::None,
            link_.Text("Unable to query the server line information, please try connecting again "
                       "or try again later.",
                       "无法向服务器查询线路信息，请重新尝试连接或稍后再试."));
        disconnect_.DisconnectLink();
        return false;
      case CredentialReply::Outcome::Credentials:
        credentials = std::move(reply.credentials);
        break;
    }
  }
  profile.userName = credentials->userName;
  profile.password = credentials->password;
  session.link.accountCredentialsUsed = credentials->accountCredentialsUsed;
  return true;
}

void ConnectSequence::StampConnection() {
  Session& session = link_.session;
  session.link.entryName = DialEntryNameStamp(LocalMomentOf(link_.scheduler.Now()));
  session.link.uniqueId =
      UniqueIdStamp(LocalMomentOf(link_.scheduler.Now()), RandomDigits(kUniqueIdRandomDigits));
}

bool ConnectSequence::SaveProfile(const LinkProfile& profile) {
  if (link_.dialer.SaveProfile(link_.session.link.entryName, profile) == DialError::None)
    return true;
  link_.observer.ShowMessage(MessageIcon::None, EntryFailureMessage(link_.session.language));
  disconnect_.DisconnectLink();
  return false;
}

DialError ConnectSequence::StartDial() {
  Session& session = link_.session;
  session.link.link = 0;
  return link_.dialer.Dial(session.link.entryName, session.link.link);
}

std::optional<std::string> ConnectSequence::LookUpServer(const std::string& host,
                                                         const std::function<bool()>& stillWanted) {
  // The resolver may take long or hang: it runs away from this thread, and the wait keeps the
  // window painting and the timers running until its answer is posted back or time is up.
  auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
  link_.dialer.LookUpServer(
      host, [answer](std::optional<std::string> address) { *answer = std::move(address); });
  const uint64_t started = link_.scheduler.TickMs();
  while (!*answer && stillWanted() && link_.scheduler.TickMs() - started < kServerLookupTimeoutMs)
    link_.scheduler.WaitPumping(kServerLookupPollMs);
  if (!*answer) return std::nullopt;
  std::optional<std::string> address = **answer;
  // Only a dotted IPv4 address goes on to the routes and the dial.
  if (address && !IsDottedIpv4(*address)) return std::nullopt;
  return address;
}

void ConnectSequence::ReportDialNotStarted(DialError error) {
  std::string text =
      DialStartErrorText(link_.session.language, error, link_.dialer.DescribeFailure(error));
  if (error == DialError::CredentialsMissing) {
    // Not the server's refusal of the password: the file the profile's credentials were written
    // to has gone before the dial.
    std::string file = link_.dialer.CredentialsLocation(link_.session.link.entryName);
    text = link_.Text("The saved user name and password of this connection are missing (" + file +
                          "); please connect again.",
                      "本次连接保存的用户名和密码丢失（" + file + "），请重新连接。");
  }
  link_.observer.ShowStatus(text);
  link_.ShowIdleControls(true);
  link_.StopLinkTimers();
  disconnect_.HangUpAndDeleteEntry();
}

void ConnectSequence::StartWatching(Caller caller) {
  link_.timer(LinkTimer::linkStatus).Start();
  link_.timer(LinkTimer::connectedBalloon).Start();
  link_.observer.StageChanged(LinkStage::DialStarted);
  link_.timer(LinkTimer::traffic).Start();
  link_.timer(LinkTimer::linkCheck).Start();
  link_.observer.ClearTraffic();
  link_.session.link.connectTime = link_.scheduler.Now();

  if (caller != Caller::ConnectButton) return;
  if (std::optional<int> interval = link_.AutoIpChangeIntervalMs()) {
    Timer& autoIpChange = link_.timer(LinkTimer::autoIpChange);
    autoIpChange.SetInterval(*interval);
    autoIpChange.Start();
  }
}

}  // namespace tarvo
