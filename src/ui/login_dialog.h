#pragma once
// The login window: banner page, name, password, remember, language, the account buttons and
// the progress line. Always on top, fixed size, centred.
#include <QComboBox>
#include <QDialog>
#include <optional>

#include "account/login_controller.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

class LoginDialog : public QDialog {
 public:
  LoginDialog(LoginController::Parts parts, const Session& session,
              std::optional<AccountHint> hint = std::nullopt, QWidget* parent = nullptr);

  LoginController& controller() { return controller_; }

 protected:
  void reject() override;  // Esc and the close box
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();

  QtWindowView view_;
  LoginController controller_;
  StateBinder<LoginControl> binder_;
  QComboBox* lang_ = nullptr;
  bool shown_ = false;
};

}  // namespace tarvo
