#pragma once
// Opens the account dialogs as the login and main windows ask: a fresh dialog each time,
// modal, destroyed when it closes.
#include <QWidget>
#include <functional>

#include "account/account_dialogs.h"
#include "account/registration_controller.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "service_client/service_client.h"

namespace tarvo {

class QtAccountDialogs : public AccountDialogs {
 public:
  QtAccountDialogs(ServiceClient& service, SystemInfo& system, GatewayMacReader gatewayMac,
                   Shell& shell)
      : service_(service), system_(system), gatewayMac_(std::move(gatewayMac)), shell_(shell) {}

  void ShowRegistration() override;
  void ShowTopUp() override;
  void ShowPasswordChange() override;
  void ShowUpdatePrompt() override;

 private:
  ServiceClient& service_;
  SystemInfo& system_;
  GatewayMacReader gatewayMac_;
  Shell& shell_;
};

}  // namespace tarvo
