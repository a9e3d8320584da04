#pragma once
// The registration dialog: checks the form in order, posts it with the machine's identity and
// tells the user the service's answer.
#include <functional>
#include <string>

#include "app/service_client.h"
#include "app/views.h"
#include "app/window_state.h"
#include "platform/system_info.h"
#include "util/text.h"

namespace tarvo {

enum class RegistrationControl {
  Form2,  // caption
  sLabel1,
  sLabel2,
  sLabel3,
  sLabel4,
  sLabel5,
  sLabel6,
  sLabel7,
  sLabel8,
  sLabel9,
  UserID,
  Upassword,
  Upassword2,
  User_True,
  User_Mobile,
  Email_Address,
  User_QQ,
  User_Address,
  sButton1,  // submit
  sButton2,  // cancel
  kCount
};

// The hardware address of the adapter that carries the default gateway, or empty text.
using GatewayMacReader = std::function<std::string()>;

class RegistrationController {
 public:
  RegistrationController(ServiceClient& service, SystemInfo& system, GatewayMacReader gatewayMac,
                         WindowView& view);

  WindowState<RegistrationControl>& state() { return state_; }

  void FormShow();       // texts for the interface language
  void sButton1Click();  // submit
  void sButton2Click();  // cancel

  // Where the form goes: RegisterUrl after a login, else the account host.
  std::string TargetUrl();

 private:
  std::string Field(RegistrationControl c) const { return Trim(state_.Get(c).text); }
  void Refuse(const char* english, const char* chinese, RegistrationControl focus);

  ServiceClient& service_;
  SystemInfo& system_;
  GatewayMacReader gatewayMac_;
  WindowView& view_;
  WindowState<RegistrationControl> state_;
};

}  // namespace tarvo
