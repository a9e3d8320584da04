#include "ui/account_form_dialogs.h"

namespace tarvo {

namespace {

AccountFormLayout<RegistrationControl> RegistrationLayout() {
  using C = RegistrationControl;
  return {{C::Form2, "Form2"},
          {
              {C::sLabel1, "sLabel1", C::UserID, "UserID", false},
              {C::sLabel2, "sLabel2", C::Upassword, "Upassword", true},
              {C::sLabel3, "sLabel3", C::Upassword2, "Upassword2", true},
              {C::sLabel4, "sLabel4", C::User_True, "User_True", false},
              {C::sLabel5, "sLabel5", C::User_Mobile, "User_Mobile", false},
              {C::sLabel6, "sLabel6", C::Email_Address, "Email_Address", false},
              {C::sLabel8, "sLabel8", C::User_QQ, "User_QQ", false},
              {C::sLabel7, "sLabel7", C::User_Address, "User_Address", false},
          },
          AccountFormLayout<C>::Named{C::sLabel9, "sLabel9"},
          {C::sButton1, "sButton1"},
          {C::sButton2, "sButton2"},
          true};
}

AccountFormLayout<TopUpControl> TopUpLayout() {
  using C = TopUpControl;
  return {{C::Form3, "Form3"},
          {
              {C::sLabel1, "sLabel1", C::UserID, "UserID", false},
              {C::sLabel2, "sLabel2", C::Upassword, "Upassword", true},
              {C::sLabel3, "sLabel3", C::mycardid, "mycardid", false},
              {C::sLabel4, "sLabel4", C::mycardpass, "mycardpass", false},
          },
          std::nullopt,
          {C::sButton1, "sButton1"},
          {C::sButton2, "sButton2"}};
}

AccountFormLayout<PasswordControl> PasswordLayout() {
  using C = PasswordControl;
  return {{C::Form4, "Form4"},
          {
              {C::sLabel1, "sLabel1", C::UserID, "UserID", false},
              {C::sLabel2, "sLabel2", C::Upassword, "Upassword", true},
              {C::sLabel3, "sLabel3", C::Upassword1, "Upassword1", true},
              {C::sLabel4, "sLabel4", C::Upassword2, "Upassword2", true},
          },
          std::nullopt,
          {C::sButton1, "sButton1"},
          {C::sButton2, "sButton2"}};
}

}  // namespace

RegistrationDialog::RegistrationDialog(ServiceClient& service, SystemInfo& system,
                                       GatewayMacReader gatewayMac, QWidget* parent)
    : AccountFormDialog(RegistrationLayout(), parent, service, system, std::move(gatewayMac)) {}

TopUpDialog::TopUpDialog(ServiceClient& service, QWidget* parent)
    : AccountFormDialog(TopUpLayout(), parent, service) {}

PasswordDialog::PasswordDialog(ServiceClient& service, QWidget* parent)
    : AccountFormDialog(PasswordLayout(), parent, service) {}

}  // namespace tarvo
