#pragma once
// The two account timers of the main window: `vercheck` reminds of a newer client twice after
// the login announced one; `datecheck` asks the service every 15 minutes while a link is up
// whether the account is still valid, cuts the link when it is not, and warns when few days
// remain.
#include <functional>
#include <memory>

#include "app/main_controls.h"
#include "app/service_client.h"
#include "app/views.h"
#include "app/window_state.h"
#include "platform/scheduler.h"

namespace tarvo {

class AccountChecks {
 public:
  static constexpr int kVersionCheckIntervalMs = 15000;
  static constexpr int kExpiryCheckIntervalMs = 900000;
  static constexpr int kBalloonTimeoutMs = 10000;
  static constexpr int kMaxRemainingDays = 3;  // a warning from this many days on
  static constexpr int kMaxHints = 2;          // balloons of each kind

  // `disconnect` is the engine's disconnect operation (the same as pressing "停止加速").
  AccountChecks(Scheduler& scheduler, ServiceClient& service, WindowState<MainControl>& main,
                MainView& view, std::function<void()> disconnect = {});

  void SetDisconnect(std::function<void()> disconnect) { disconnect_ = std::move(disconnect); }

  // Started by the login when a newer client is announced; stops itself.
  void StartVersionCheck() { vercheck_->Start(); }
  // Started when a link comes up, stopped when it goes down (the engine also resets
  // ExpiryHintCount at those moments).
  void StartExpiryCheck() { datecheck_->Start(); }
  void StopExpiryCheck() { datecheck_->Stop(); }

  Timer& vercheck() { return *vercheck_; }
  Timer& datecheck() { return *datecheck_; }

  void vercheckTimer();
  void datecheckTimer();

 private:
  void EndLink(const char* english, const char* chinese);
  void WarnOfRemainingDays(const std::string& reply);

  ServiceClient& service_;
  WindowState<MainControl>& main_;
  MainView& view_;
  std::function<void()> disconnect_;
  std::unique_ptr<Timer> vercheck_;
  std::unique_ptr<Timer> datecheck_;
};

}  // namespace tarvo
