/*
 * Each Show method builds its dialog on the stack over the active window and runs it modally with
 * exec(). The dialog is destroyed when the method returns, so nothing of it survives between
 * openings.
 */
#include "ui/qt_account_dialogs.h"

#include <QApplication>

#include "ui/account_form_dialogs.h"
#include "ui/update_prompt_dialog.h"

namespace tarvo {

namespace {
// Dialogs sit over whichever window opened them.
QWidget* Owner() {
  // Null when no window of the application is active; the dialog then has no parent.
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
