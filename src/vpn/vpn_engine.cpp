#include "vpn/vpn_engine.h"

#include <exception>

namespace tarvo {

namespace {
// The timers whose ticks the engine handles.
constexpr MainTimer kEngineTimers[] = {
    MainTimer::dialupstatus,  MainTimer::dialupcheck,    MainTimer::Timer2,
    MainTimer::rast12,        MainTimer::autodialstatus, MainTimer::autochangeline,
    MainTimer::onechangetime, MainTimer::statuscheck,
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
  hook(MainTimer::dialupstatus, [this] { monitor_.dialupstatusTimer(); });
  hook(MainTimer::dialupcheck, [this] { monitor_.dialupcheckTimer(); });
  hook(MainTimer::Timer2, [this] { monitor_.Timer2Timer(); });
  hook(MainTimer::rast12, [this] { monitor_.rast12Timer(); });
  hook(MainTimer::autodialstatus, [this] { redial_.autodialstatusTimer(); });
  hook(MainTimer::autochangeline, [this] { ipChange_.autochangelineTimer(); });
  hook(MainTimer::onechangetime, [this] { ipChange_.onechangetimeTimer(); });
  hook(MainTimer::statuscheck, [this] { statusReport_.statuscheckTimer(); });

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
