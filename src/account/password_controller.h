#pragma once
// The password change dialog. A changed password touches neither the running session nor the
// remembered password.
#include <string>

#include "app/service_client.h"
#include "app/views.h"
#include "app/window_state.h"
#include "util/text.h"

namespace tarvo {

enum class PasswordControl {
  Form4,  // caption
  sLabel1,
  sLabel2,
  sLabel3,
  sLabel4,
  UserID,
  Upassword,
  Upassword1,
  Upassword2,
  sButton1,  // submit
  sButton2,  // cancel
  kCount
};

class PasswordController {
 public:
  static constexpr std::size_t kMinPasswordLength = 6;

  PasswordController(ServiceClient& service, WindowView& view) : service_(service), view_(view) {}

  WindowState<PasswordControl>& state() { return state_; }
  void FormShow();
  void sButton1Click();
  void sButton2Click() { view_.Close(); }

  // PasswordUrl after a login, else the account host.
  std::string TargetUrl();

 private:
  std::string Field(PasswordControl c) const { return Trim(state_.Get(c).text); }
  void Refuse(const char* english, const char* chinese, PasswordControl focus);

  ServiceClient& service_;
  WindowView& view_;
  WindowState<PasswordControl> state_;
};

}  // namespace tarvo
