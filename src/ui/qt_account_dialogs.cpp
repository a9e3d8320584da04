#include "ui/qt_account_dialogs.h"

#include <QApplication>

#include "ui/password_dialog.h"
#include "ui/registration_dialog.h"
#include "ui/top_up_dialog.h"
#include "ui/update_prompt_dialog.h"

namespace tarvo {

namespace {
// Dialogs sit over whichever window opened them.
QWidget* Owner() {
  return QApplication::activeWindow();
}
}  // namespace

void QtAccountDialogs::ShowRegistration() {
  RegistrationDialog dialog(service_, system_, gatewayMac_, Owner());
  dialog.exec();
}

void QtAccountDialogs::ShowTopUp() {
  TopUpDialog dialog(service_, Owner());
  dialog.exec();
}

void QtAccountDialogs::ShowPasswordChange() {
  PasswordDialog dialog(service_, Owner());
  dialog.exec();
}

void QtAccountDialogs::ShowUpdatePrompt() {
  UpdatePromptDialog dialog(service_.session(), shell_, Owner());
  dialog.exec();
}

}  // namespace tarvo
