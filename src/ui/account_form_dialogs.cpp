/*
 * Builds a layout description for each of the three account dialogs and passes it, with the
 * controller's extra constructor arguments, to AccountFormDialog, which makes the widgets, binds
 * each control and starts the controller. The braced initializers fill AccountFormLayout by
 * position (window, rows, note, submit, cancel, onTop), so reordering that struct's members would
 * shift every value here.
 */
#include "ui/account_form_dialogs.h"

namespace tarvo {

namespace {

// Eight rows in display order, the password and its confirmation masked; the required-fields note
// sits under them, and the trailing true sets onTop.
AccountFormLayout<RegistrationControl> RegistrationLayout() {
  using C = RegistrationControl;
  return {{C::window, "window"},
          {
              {C::userIdLabel, "userIdLabel", C::UserID, "UserID", false},
              {C::passwordLabel, "passwordLabel", C::Upassword, "Upassword", true},
              {C::confirmPasswordLabel, "confirmPasswordLabel", C::Upassword2, "Upassword2", true},
              {C::realNameLabel, "realNameLabel", C::User_True, "User_True", false},
              {C::mobileLabel, "mobileLabel", C::User_Mobile, "User_Mobile", false},
              {C::emailLabel, "emailLabel", C::Email_Address, "Email_Address", false},
              {C::qqLabel, "qqLabel", C::User_QQ, "User_QQ", false},
              {C::addressLabel, "addressLabel", C::User_Address, "User_Address", false},
          },
          AccountFormLayout<C>::Named{C::requiredHintLabel, "requiredHintLabel"},
          {C::submitButton, "submitButton"},
          {C::cancelButton, "cancelButton"},
          true};
}

// Only the account password is masked; the card password row shows its characters as typed. No
// note, and onTop keeps its default false.
AccountFormLayout<TopUpControl> TopUpLayout() {
  using C = TopUpControl;
  return {{C::window, "window"},
          {
              {C::userIdLabel, "userIdLabel", C::UserID, "UserID", false},
              {C::passwordLabel, "passwordLabel", C::Upassword, "Upassword", true},
              {C::cardNumberLabel, "cardNumberLabel", C::mycardid, "mycardid", false},
              {C::cardPasswordLabel, "cardPasswordLabel", C::mycardpass, "mycardpass", false},
          },
          std::nullopt,
          {C::submitButton, "submitButton"},
          {C::cancelButton, "cancelButton"}};
}

AccountFormLayout<PasswordControl> PasswordLayout() {
  using C = PasswordControl;
  return {{C::window, "window"},
          {
              {C::userIdLabel, "userIdLabel", C::UserID, "UserID", false},
              {C::oldPasswordLabel, "oldPasswordLabel", C::Upassword, "Upassword", true},
              {C::newPasswordLabel, "newPasswordLabel", C::Upassword1, "Upassword1", true},
              {C::confirmPasswordLabel, "confirmPasswordLabel", C::Upassword2, "Upassword2", true},
          },
          std::nullopt,
          {C::submitButton, "submitButton"},
          {C::cancelButton, "cancelButton"}};
}

}  // namespace

// The system info and the moved gateway reader are the extra arguments, reaching
// RegistrationController between the service and the view in this order.
RegistrationDialog::RegistrationDialog(ServiceClient& service, SystemInfo& system,
                                       GatewayMacReader gatewayMac, QWidget* parent)
    : AccountFormDialog(RegistrationLayout(), parent, service, system, std::move(gatewayMac)) {}

// No extra arguments: the controller gets the service, then the view.
TopUpDialog::TopUpDialog(ServiceClient& service, QWidget* parent)
    : AccountFormDialog(TopUpLayout(), parent, service) {}

PasswordDialog::PasswordDialog(ServiceClient& service, QWidget* parent)
    : AccountFormDialog(PasswordLayout(), parent, service) {}

}  // namespace tarvo
