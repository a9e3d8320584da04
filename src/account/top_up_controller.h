#pragma once
// The prepaid-card top-up dialog.
#include "account/account_form.h"

namespace tarvo {

enum class TopUpControl {
  Form3,  // caption
  sLabel1,
  sLabel2,
  sLabel3,
  sLabel4,
  UserID,
  Upassword,
  mycardid,
  mycardpass,
  sButton1,  // submit
  sButton2,  // cancel
  kCount
};

class TopUpController : public AccountFormController<TopUpControl> {
 public:
  static constexpr std::size_t kMinCardIdLength = 18;
  static constexpr std::size_t kMinCardPasswordLength = 12;

  TopUpController(ServiceClient& service, WindowView& view)
      : AccountFormController(service, view) {}

  void FormShow();
  void sButton1Click();
};

}  // namespace tarvo
