/*
 * Converts between UTF-8 std::string and QString and shows modal message boxes and Yes/No
 * questions with plain-text bodies. QtWindowView is built on these, taking its title from the
 * session's current language at each call, so a language switch shows in the next box.
 */
#include "ui/qt_views.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "protocol/texts.h"

namespace tarvo {

QString ToQString(const std::string& text) {
  // The size is passed explicitly, so the whole string is converted and not cut at a NUL byte.
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string ToStdString(const QString& text) {
  return text.toUtf8().toStdString();
}

namespace {

// Maps the platform-neutral icon to Qt's; None falls through to no icon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& title, MessageIcon icon,
                    const std::string& text) {
  QMessageBox box(BoxIcon(icon), title, ToQString(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // texts from the service are never markup
  box.exec();
}

void ShowMessageBox(QWidget* parent, int langMode, MessageIcon icon, const std::string& text) {
  ShowMessageBox(parent, ToQString(ApplicationTitle(langMode)), icon, text);
}

bool AskYesNoBox(QWidget* parent, const QString& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, title, ToQString(text), QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

void QtWindowView::ShowMessage(MessageIcon icon, const std::string& text) {
  ShowMessageBox(window_, session_.language, icon, text);
}

bool QtWindowView::AskYesNo(const std::string& text) {
  return AskYesNoBox(window_, ToQString(ApplicationTitle(session_.language)), text);
}

void QtWindowView::SetFocus(int control) {
  // Controls with no registered widget, or registered as null, are ignored.
  auto it = focusTargets_.find(control);
  if (it != focusTargets_.end() && it->second) it->second->setFocus(Qt::OtherFocusReason);
}

void QtWindowView::Repaint() {
  // repaint() paints at once, and processEvents then handles whatever else is pending, so the
  // window stays current during a long step on the GUI thread.
  window_->repaint();
  QCoreApplication::processEvents();
}

}  // namespace tarvo
