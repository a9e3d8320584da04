#pragma once
// The connection engine: the connect sequence, the monitors of the dial and the link, the
// disconnect, the redial watch, the IP change, the status report and the L2TP preparation, with
// the timers that drive them. It takes its lines from a LineChooser and reports to a
// LinkObserver; whoever shows it (the main window's presenter, the command line) maps its
// controls to these calls.
//
//   VpnEngine engine({app, observer, chooser, routeSteps, serviceClient, expiryWatch});
//   engine.Connect();
//
// The engine must outlive nothing it was built from.
#include <functional>

#include "vpn/connect_request.h"
#include "vpn/connect_sequence.h"
#include "vpn/disconnect_sequence.h"
#include "vpn/ip_change.h"
#include "vpn/l2tp_preparation.h"
#include "vpn/link_context.h"
#include "vpn/link_monitor.h"
#include "vpn/redial_watch.h"
#include "vpn/status_report.h"

namespace tarvo {

class VpnEngine {
 public:
  explicit VpnEngine(const LinkParts& parts);
  VpnEngine(const VpnEngine&) = delete;
  VpnEngine& operator=(const VpnEngine&) = delete;

  // "启动加速": the line the chooser has chosen.
  void Connect() {
    Guarded([this] { connect_.ConnectChosenLine(); });
  }
  // A line asked for directly.
  void Connect(const ConnectRequest& request) {
    Guarded([this, &request] { connect_.ConnectLine(request); });
  }
  // "停止加速": the link ends and its routes go (safe with no link).
  void Disconnect() {
    Guarded([this] { disconnect_.DisconnectLink(); });
  }
  // Hangs up the link dialled last and deletes its phone-book entry; never raises.
  void HangUpAndDeleteEntry() { disconnect_.HangUpAndDeleteEntry(); }
  // The one-key IP change (hot key).
  void ChangeLine() {
    Guarded([this] { ipChange_.ChangeIp(); });
  }
  // Every timer of the engine stops (at exit: no redial while the link is hung up).
  void StopTimers();
  // The link's client address, when it is up.
  std::optional<std::string> LinkClientAddress() { return link_.LinkClientAddress(); }

  Timer& timer(LinkTimer id) { return link_.timer(id); }
  // The counters' timer: whoever shows the counters lets it rest while they are out of sight.
  RestingTimer& trafficTimer() { return link_.trafficTimer(); }

  // The parts, for tests and for callers that need one step.
  LinkContext& link() { return link_; }
  ConnectSequence& connectSequence() { return connect_; }
  DisconnectSequence& disconnectSequence() { return disconnect_; }
  LinkMonitor& monitor() { return monitor_; }
  RedialWatch& redialWatch() { return redial_; }
  IpChange& ipChange() { return ipChange_; }
  StatusReport& statusReport() { return statusReport_; }
  L2tpPreparation& l2tpPreparation() { return l2tp_; }

 private:
  // Runs a handler; an error nothing else handled is shown as a message and ends only that
  // handler.
  void Guarded(const std::function<void()>& handler);
  void InstallTimerHandlers();

  LinkContext link_;
  DisconnectSequence disconnect_;
  L2tpPreparation l2tp_;
  ConnectSequence connect_;
  IpChange ipChange_;
  LinkMonitor monitor_;
  RedialWatch redial_;
  StatusReport statusReport_;
};

}  // namespace tarvo
