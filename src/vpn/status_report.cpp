/*
 * Each report tick reads the link's counters, collects the client and server addresses, posts them
 * as a form to the service's status endpoint and ends the link when the reply equals the
 * deployment's token E. ReportStatus drives the tick, ReportFields builds the form from the
 * session and the counters, and EndLinkBeyondLimit goes through the disconnect sequence before
 * telling the user.
 */
#include "vpn/status_report.h"

#include "protocol/endpoints.h"

namespace tarvo {

void StatusReport::ReportStatus() {
  // When ReadCountersWhenConnected gives false the tick returns before any request, so nothing is
  // posted.
  if (!link_.ReadCountersWhenConnected()) return;
  Session& session = link_.session;
  Dialer& dialer = link_.dialer;

  std::string clientIp;
  // With no addresses for the link, clientip is still sent, as an empty value.
  if (std::optional<LinkAddresses> addresses = dialer.Addresses(session.link.link))
    clientIp = addresses->local;
  // The profile is deleted once the link is up, so the address kept at the connect usually stays.
  if (std::optional<LinkProfile> profile = dialer.LoadProfile(session.link.entryName))
    session.link.serverAddress = profile->server;

  std::string reply = link_.service.Post(
      link_.service.ServerUrl(endpoints::kStatusReport),
      ReportFields(link_.counters.sent, link_.counters.received, clientIp), kReadTimeoutMs);
  // An empty reply, whether from no answer or a failed post, never ends the link; any reply other
  // than token E is ignored.
  if (!reply.empty() && reply == link_.deployment.tokenE) EndLinkBeyondLimit();
}

std::vector<FormField> StatusReport::ReportFields(uint32_t sentBytes, uint32_t receivedBytes,
                                                  const std::string& clientIp) {
  const Session& session = link_.session;
  // Milliseconds since connectTime on the scheduler's clock: a link that came up 90 s ago reports
  // "90000".
  int64_t onlineMs = std::chrono::duration_cast<std::chrono::milliseconds>(link_.scheduler.Now() -
                                                                           session.link.connectTime)
                         .count();
  return {
      {"serverip", session.link.serverAddress},
      {"userpeerip", session.service.clientAddress},
      {"clientip", clientIp},
      {"uniqueid", session.link.uniqueId},
      {"username", session.account.userName},
      {"xmitdata", std::to_string(sentBytes)},
      {"recvdata", std::to_string(receivedBytes)},
      {"onlinetime", std::to_string(onlineMs)},
  };
}

void StatusReport::EndLinkBeyondLimit() {
  // The status text is set after the disconnect, so it follows whatever the disconnect itself
  // shows.
  disconnect_.DisconnectLink();
  link_.observer.ShowStatus(link_.Text("Disconnected", "已经断开"));
  link_.observer.ShowMessage(
      MessageIcon::None,
      link_.Text("Your account has been beyond the online computer connection number, please "
                 "check the previous connection is disconnected",
                 "您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开"));
}

}  // namespace tarvo
