#pragma once
// The password change dialog. A changed password touches neither the running session nor the
// remembered password.
#include "account/account_form.h"

namespace tarvo {

enum class PasswordControl {
  window,  // caption
  userIdLabel,
  oldPasswordLabel,
  newPasswordLabel,
  confirmPasswordLabel,
  UserID,
  Upassword,
  Upassword1,
  Upassword2,
  submitButton,  // submit
  cancelButton,  // cancel
  kCount
};

class PasswordController : public AccountFormController<PasswordControl> {
 public:
  static constexpr std::size_t kMinPasswordLength = 6;

  PasswordController(ServiceClient& service, WindowView& view)
      : AccountFormController(service, view) {}

  void OnShow();
  void SubmitForm();
};

}  // namespace tarvo
