/*
 * A dialog for the top-up form whose members are built in declaration order, because the
 * controller takes view_ and the binder takes the controller's state.
 */
#pragma once
#include <QDialog>

#include "account/top_up_controller.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

// The prepaid-card top-up dialog.
class TopUpDialog : public QDialog {
 public:
  TopUpDialog(ServiceClient& service, QWidget* parent);
  TopUpController& controller() { return controller_; }

 protected:
  // Escape and the close box run the cancel button's handler instead of QDialog's plain rejection.
  void reject() override { controller_.sButton2Click(); }

 private:
  QtWindowView view_;
  TopUpController controller_;
  StateBinder<TopUpControl> binder_;
};

}  // namespace tarvo
