/*
 * A dialog that owns its view, a PasswordController and a binder; rejecting it (Escape, closing)
 * goes to the controller's second button instead of closing.
 */
#pragma once
#include <QDialog>

#include "account/password_controller.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

// The password change dialog.
class PasswordDialog : public QDialog {
 public:
  PasswordDialog(ServiceClient& service, QWidget* parent);
  PasswordController& controller() { return controller_; }

 protected:
  void reject() override { controller_.sButton2Click(); }

 private:
  QtWindowView view_;
  PasswordController controller_;
  StateBinder<PasswordControl> binder_;
};

}  // namespace tarvo
