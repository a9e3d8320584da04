/*
 * Declares the registration dialog, which owns its window view, its controller and its binder for
 * as long as it lives.
 */
#pragma once
#include <QDialog>

#include "account/registration_controller.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

// The registration dialog: always on top, fixed size, centred.
class RegistrationDialog : public QDialog {
 public:
  RegistrationDialog(ServiceClient& service, SystemInfo& system, GatewayMacReader gatewayMac,
                     QWidget* parent);
  RegistrationController& controller() { return controller_; }

 protected:
  // Escape and the title-bar close call reject(). Routing it to the cancel handler, without the
  // base call, leaves the closing to the controller.
  void reject() override { controller_.sButton2Click(); }

 private:
  QtWindowView view_;
  RegistrationController controller_;
  StateBinder<RegistrationControl> binder_;
};

}  // namespace tarvo
