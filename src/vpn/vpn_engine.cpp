#include "vpn/vpn_engine.h"

#include <exception>

namespace tarvo {

namespace {
// The timers whose ticks the engine handles.
constexpr MainTimer kEngineTimers[] = {
    MainTimer::linkStatus,        MainTimer::linkCheck,    MainTimer::connectedBalloon,
    MainTimer::traffic,           MainTimer::redialCheck,  MainTimer::autoIpChange,
    MainTimer::ipChangeRateLimit, MainTimer::statusReport,
};
}  // namespace

VpnEngine::VpnEngine(const LinkParts& parts, std::function<void()> endBatchTest)
    : link_(parts),
      disconnect_(link_),
      l2tp_(link_),
      connect_(link_, disconnect_, l2tp_),
      ipChange_(link_, disconnect_, connect_),
      monitor_(link_, disconnect_, ipChange_, std::move(endBatchTest)),
      redial_(link_, disconnect_, connect_),
      statusReport_(link_, disconnect_) {
  InstallHandlers();
}

VpnEngine::~VpnEngine() {
  RemoveHandlers();
}

void VpnEngine::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    link_.view.ShowMessage(MessageIcon::Error, error.what());
  }
}

void VpnEngine::InstallHandlers() {
  MainWindowController& main = link_.main;
  auto hook = [&](MainTimer id, std::function<void()> step) {
    main.SetTimerHandler(id, [this, step = std::move(step)] { Guarded(step); });
  };
  hook(MainTimer::linkStatus, [this] { monitor_.CheckDialStatus(); });
  hook(MainTimer::linkCheck, [this] { monitor_.CheckLinkVerdict(); });
  hook(MainTimer::connectedBalloon, [this] { monitor_.ShowConnectedBalloon(); });
  hook(MainTimer::traffic, [this] { monitor_.ShowTraffic(); });
  hook(MainTimer::redialCheck, [this] { redial_.CheckForRedial(); });
  hook(MainTimer::autoIpChange, [this] { ipChange_.ChangeIpOnTimer(); });
  hook(MainTimer::ipChangeRateLimit, [this] { ipChange_.EndIpChangeRateLimit(); });
  hook(MainTimer::statusReport, [this] { statusReport_.ReportStatus(); });

  MainOperations& operations = main.operations();
  operations.connect = [this] { Connect(); };
  operations.disconnect = [this] { Disconnect(); };
  operations.changeLine = [this] { ChangeLine(); };
  operations.linkClientAddress = [this] { return link_.LinkClientAddress(); };
}

void VpnEngine::RemoveHandlers() {
  MainWindowController& main = link_.main;
  for (MainTimer id : kEngineTimers) {
    main.timer(id).Stop();
    main.SetTimerHandler(id, nullptr);
  }
  MainOperations& operations = main.operations();
  operations.connect = nullptr;
  operations.disconnect = nullptr;
  operations.changeLine = nullptr;
  operations.linkClientAddress = nullptr;
}

}  // namespace tarvo
