#pragma once
// The password change dialog. A changed password touches neither the running session nor the
// remembered password.
#include "account/account_form.h"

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

class PasswordController : public AccountFormController<PasswordControl> {
 public:
  static constexpr std::size_t kMinPasswordLength = 6;

  PasswordController(ServiceClient& service, WindowView& view)
      : AccountFormController(service, view) {}

  void FormShow();
  void sButton1Click();
};

}  // namespace tarvo
