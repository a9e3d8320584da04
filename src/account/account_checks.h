#pragma once
// The two account timers of the main window: `versionCheck` reminds of a newer client twice after
// the login announced one; `expiryCheck` asks the service every 15 minutes while a link is up
// whether the account is still valid, cuts the link when it is not, and warns when few days
// remain. The timers are the main window's; these are their handlers.
#include <functional>

#include "account/expiry_watch.h"
#include "app/main_window_controller.h"
#include "service_client/service_client.h"

namespace tarvo {

class AccountChecks : public ExpiryWatch {
 public:
  static constexpr int kBalloonTimeoutMs = 10000;
  static constexpr int kMaxRemainingDays = 3;  // a warning from this many days on
  static constexpr int kMaxHints = 2;          // balloons of each kind

  // Installs the handlers of `versionCheck` and `expiryCheck` on `main`, which must outlive this.
  // `disconnect` is the engine's disconnect operation (the same as pressing "停止加速").
  AccountChecks(MainWindowController& main, ServiceClient& service,
                std::function<void()> disconnect = {});
  ~AccountChecks() override;
  AccountChecks(const AccountChecks&) = delete;
  AccountChecks& operator=(const AccountChecks&) = delete;

  void SetDisconnect(std::function<void()> disconnect) { disconnect_ = std::move(disconnect); }

  // Started by the login when a newer client is announced; stops itself.
  void StartVersionCheck() { versionCheck().Start(); }
  // Started when a link comes up, stopped when it goes down (the engine also resets
  // ExpiryHintCount at those moments).
  void StartExpiryCheck() override { expiryCheck().Start(); }
  void StopExpiryCheck() override { expiryCheck().Stop(); }

  Timer& versionCheck() { return main_.timer(MainTimer::versionCheck); }
  Timer& expiryCheck() { return main_.timer(MainTimer::expiryCheck); }

  void CheckVersion();
  void CheckExpiry();

 private:
  void EndLink(const char* english, const char* chinese);
  void WarnOfRemainingDays(const std::string& reply);

  MainWindowController& main_;
  ServiceClient& service_;
  std::function<void()> disconnect_;
};

}  // namespace tarvo
