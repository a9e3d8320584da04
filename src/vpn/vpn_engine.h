#pragma once
// The connection engine: the connect sequence, the monitors of the dial and the link, the
// disconnect, the redial watch, the IP change, the status report and the L2TP preparation, built
// from the program's parts and hooked into the main window's operations and timers by its
// constructor.
//
//   VpnEngine engine({app, mainController, mainView, routeSteps, serviceClient, accountChecks},
//                    endBatchTest);
//
// The engine must outlive nothing it was built from; the main window's timers and operations
// call into it until it is destroyed, which unhooks them again.
#include <functional>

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
  // `endBatchTest` ends a running batch latency test (its threads and tableResort); it may be
  // empty.
  explicit VpnEngine(const LinkParts& parts, std::function<void()> endBatchTest = {});
  ~VpnEngine();
  VpnEngine(const VpnEngine&) = delete;
  VpnEngine& operator=(const VpnEngine&) = delete;

  // --- What the close, the command line and the verdicts call ---
  // "停止加速": the link ends and its routes go (safe with no link).
  void Disconnect() {
    Guarded([this] { disconnect_.DisconnectLink(); });
  }
  // Hangs up the link dialled last and deletes its phone-book entry; never raises.
  void HangUpAndDeleteEntry() { disconnect_.HangUpAndDeleteEntry(); }
  // "启动加速".
  void Connect() {
    Guarded([this] { connect_.ConnectChosenLine(); });
  }
  // The one-key IP change (hot key).
  void ChangeLine() {
    Guarded([this] { ipChange_.ChangeIp(); });
  }
  // What ends a running batch latency test when a link comes up (LatencyTests::batch().End()),
  // for a composition that builds the latency tests after the engine.
  void SetEndBatchTest(std::function<void()> endBatchTest) {
    monitor_.SetEndBatchTest(std::move(endBatchTest));
  }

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
  // Runs a handler; an error nothing else handled is shown in a message box, as the default
  // error display of the program does, and ends only that handler.
  void Guarded(const std::function<void()>& handler);
  void InstallHandlers();
  void RemoveHandlers();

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
