/*
 * Declares the top-up dialog's controls and its controller, which takes the form handling from
 * AccountFormController and adds the minimum card lengths.
 */
#pragma once
// The prepaid-card top-up dialog.
#include "account/account_form.h"

namespace tarvo {

enum class TopUpControl {
  window,  // caption
  userIdLabel,
  passwordLabel,
  cardNumberLabel,
  cardPasswordLabel,
  UserID,
  Upassword,
  mycardid,
  mycardpass,
  submitButton,  // submit
  cancelButton,  // cancel
  kCount
};

class TopUpController : public AccountFormController<TopUpControl> {
 public:
  // Both minimums are counted in characters and are checked by SubmitForm after the empty checks.
  static constexpr std::size_t kMinCardIdLength = 18;
  static constexpr std::size_t kMinCardPasswordLength = 12;

  TopUpController(ServiceClient& service, WindowView& view)
      : AccountFormController(service, view) {}

  void OnShow();
  void SubmitForm();
};

}  // namespace tarvo
