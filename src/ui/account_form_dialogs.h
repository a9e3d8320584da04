#pragma once
// The three account dialogs: registration (always on top), prepaid-card top-up and password
// change.
#include "account/password_controller.h"
#include "account/registration_controller.h"
#include "account/top_up_controller.h"
#include "ui/account_form_dialog.h"

namespace tarvo {

class RegistrationDialog : public AccountFormDialog<RegistrationController> {
 public:
  RegistrationDialog(ServiceClient& service, SystemInfo& system, GatewayMacReader gatewayMac,
                     QWidget* parent);
};

class TopUpDialog : public AccountFormDialog<TopUpController> {
 public:
  TopUpDialog(ServiceClient& service, QWidget* parent);
};

class PasswordDialog : public AccountFormDialog<PasswordController> {
 public:
  PasswordDialog(ServiceClient& service, QWidget* parent);
};

}  // namespace tarvo
