#pragma once
// The connect sequence: from a line asked for to a running asynchronous dial.
// It reads the line's entry, adjusts the routes for the route mode and the local network lock,
// obtains the dial-up credentials, saves a fresh link profile for mode one (PPTP) or mode two
// (L2TP) and starts the dial and the timers that watch it. It ends as soon as the dial has
// started.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialer.h"
#include "vpn/disconnect_sequence.h"
#include "vpn/l2tp_preparation.h"
#include "vpn/link_context.h"

namespace tarvo {

class ConnectSequence {
 public:
  // How long the look-up of a server's host name may take, and how often the wait looks.
  static constexpr uint64_t kServerLookupTimeoutMs = 10000;
  static constexpr int kServerLookupPollMs = 50;

  ConnectSequence(LinkContext& link, DisconnectSequence& disconnect, L2tpPreparation& l2tp)
      : link_(link), disconnect_(disconnect), l2tp_(l2tp) {}

  // "启动加速" (and Enter, the table menu, the redial): the line the chooser has chosen; arms the
  // automatic IP change.
  void ConnectChosenLine();
  // The same for a line asked for directly.
  void ConnectLine(const ConnectRequest& request);
  // Its twin for the IP change: the same steps, leaving the automatic IP change as it is.
  void ReconnectForIpChange();

 private:
  enum class Caller { ConnectButton, IpChange };
  void Connect(const ConnectRequest& request, Caller caller);
  // Reads the chosen line's entry; false (after the message) when the line list has none.
  bool ReadLineEntry(std::string& serverAddress);
  // Every address that becomes a route is checked before any route step runs; a refusal names
  // the line or the service value, changes nothing and ends the attempt.
  bool CheckRouteAddresses(const std::string& serverAddress);
  // The lock's firewall table and the route steps for the route mode and the lock; returns a
  // note for the status bar when the table could not be put in place.
  std::string AdjustRoutes(const std::string& serverAddress,
                           const std::vector<std::string>& lockHosts);
  // What the lock's firewall lets through: the line server, BypassIp and the service hosts
  // (their names looked up, away from this thread, within the look-up's time).
  std::vector<std::string> LockAllowedHosts(const std::string& serverAddress,
                                            const std::function<bool()>& stillWanted);
  void ShowConnectingTexts();
  // Fills the credentials; false when the query failed (the failure has been handled).
  bool ChooseCredentials(const std::string& serverAddress, LinkProfile& profile);
  void StampConnection();
  // Saves the profile with its credentials; false when that failed (the failure has been handled).
  bool SaveProfile(const LinkProfile& profile);
  // The dotted address of a server's host name, looked up away from this thread; nothing when
  // it does not resolve in time. The wait ends early once `stillWanted` says no.
  std::optional<std::string> LookUpServer(const std::string& host,
                                          const std::function<bool()>& stillWanted);
  // Starts the dial; why it did not start, or DialError::None.
  DialError StartDial();
  void ReportDialNotStarted(DialError error);
  void StartWatching(Caller caller);

  LinkContext& link_;
  DisconnectSequence& disconnect_;
  L2tpPreparation& l2tp_;
  uint64_t connectsStarted_ = 0;
};

}  // namespace tarvo
