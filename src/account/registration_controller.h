#pragma once
// The registration dialog: checks the form in order, posts it with the machine's identity and
// tells the user the service's answer.
#include <functional>
#include <string>

#include "account/account_form.h"
#include "platform/system_info.h"

namespace tarvo {

enum class RegistrationControl {
  window,  // caption
  userIdLabel,
  passwordLabel,
  confirmPasswordLabel,
  realNameLabel,
  mobileLabel,
  emailLabel,
  addressLabel,
  qqLabel,
  requiredHintLabel,
  UserID,
  Upassword,
  Upassword2,
  User_True,
  User_Mobile,
  Email_Address,
  User_QQ,
  User_Address,
  submitButton,  // submit
  cancelButton,  // cancel
  kCount
};

// The hardware address of the adapter that carries the default gateway, or empty text.
using GatewayMacReader = std::function<std::string()>;

class RegistrationController : public AccountFormController<RegistrationControl> {
 public:
  static constexpr std::size_t kMinPasswordLength = 6;

  RegistrationController(ServiceClient& service, SystemInfo& system, GatewayMacReader gatewayMac,
                         WindowView& view);

  void OnShow();      // texts for the interface language
  void SubmitForm();  // submit

 private:
  SystemInfo& system_;
  GatewayMacReader gatewayMac_;
};

}  // namespace tarvo
