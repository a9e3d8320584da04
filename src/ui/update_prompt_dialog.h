#pragma once
#include <QDialog>

#include "account/update_prompt.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

// The update prompt: fixed size, centred.
class UpdatePromptDialog : public QDialog {
 public:
  UpdatePromptDialog(Session& session, Shell& shell, QWidget* parent);
  UpdatePromptController& controller() { return controller_; }

 protected:
  void reject() override { controller_.PostponeUpdate(); }  // the close box means "later"

 private:
  QtWindowView view_;
  UpdatePromptController controller_;
  StateBinder<UpdatePromptControl> binder_;
};

}  // namespace tarvo
