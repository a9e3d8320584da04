#pragma once
// The login window: banner page, name, password, remember, language, the account buttons and
// the progress line. Always on top, fixed size, centred.
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <optional>

#include "account/login_controller.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

class PagesProcess;

class LoginDialog : public QDialog {
 public:
  LoginDialog(LoginController::Parts parts, const Session& session,
              std::optional<AccountHint> hint = std::nullopt, QWidget* parent = nullptr);

  LoginController& controller() { return controller_; }

 protected:
  void reject() override;  // Esc and the close box
  // The banner page is drawn by the pages program while the window is shown.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  // A left press on the language list or on the list it dropped down; true when it is the
  // second press of a double-click.
  bool LanguagePressIsDoubleClick(QEvent* event);
  // Closes the dropped list, if any, and switches the language as a double-click does.
  void ToggleLanguageFromList();

  QtWindowView view_;
  LoginController controller_;
  StateBinder<LoginControl> binder_;
  QComboBox* lang_ = nullptr;
  PagesProcess* pages_ = nullptr;
  QPointer<QWidget> droppedList_;       // the list `lang_` drops down
  QPointer<QWidget> droppedListItems_;  // its items' area
  bool shown_ = false;
  QElapsedTimer lastLanguagePress_;  // the first press of a possible double-click
  QPoint lastLanguagePressAt_;       // where it was, on the screen
  QElapsedTimer pressDoubleClick_;   // a second press just counted as a double-click
};

}  // namespace tarvo
