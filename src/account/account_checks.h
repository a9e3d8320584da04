#pragma once
// The two account checks the main window's timers run: the version check reminds of a newer
// client twice after the login announced one; the expiry check asks the service, while a link is
// up, whether the account is still valid, cuts the link when it is not, and warns when few days
// remain. The timers (and when they run) are the window's presenter's; these are what they do.
#include <functional>
#include <string>

#include "service_client/service_client.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

class AccountChecks {
 public:
  static constexpr int kBalloonTimeoutMs = 10000;
  static constexpr int kMaxRemainingDays = 3;  // a warning from this many days on
  static constexpr int kMaxHints = 2;          // balloons of each kind

  // Balloons and messages go to the main window's `view`, the link's status to its `state`; both
  // must outlive this. `disconnect` is the engine's disconnect operation (the same as pressing
  // "停止加速").
  AccountChecks(MainView& view, WindowState<MainControl>& state, ServiceClient& service,
                std::function<void()> disconnect = {});
  AccountChecks(const AccountChecks&) = delete;
  AccountChecks& operator=(const AccountChecks&) = delete;

  void SetDisconnect(std::function<void()> disconnect) { disconnect_ = std::move(disconnect); }

  // One reminder of a newer client, when the login announced one. False once the reminders
  // are used up: the check need not run again.
  bool CheckVersion();
  void CheckExpiry();

 private:
  void EndLink(const char* english, const char* chinese);
  void WarnOfRemainingDays(const std::string& reply);

  MainView& view_;
  WindowState<MainControl>& state_;
  ServiceClient& service_;
  std::function<void()> disconnect_;
};

}  // namespace tarvo
