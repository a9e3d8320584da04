#pragma once
// The Qt side of WindowView: message boxes and questions titled with the application title in
// the interface language, focus by control, repaint, close.
#include <QWidget>
#include <functional>
#include <map>

#include "session/session.h"
#include "views/views.h"

namespace tarvo {

QString ToQString(const std::string& text);
std::string ToStdString(const QString& text);

// A modal message box with an OK button, titled `title`; returns when it is closed.
void ShowMessageBox(QWidget* parent, const QString& title, MessageIcon icon,
                    const std::string& text);
// The same, titled with the application title in the interface language.
void ShowMessageBox(QWidget* parent, int langMode, MessageIcon icon, const std::string& text);
// A modal Yes/No question titled `title`; true for Yes.
bool AskYesNoBox(QWidget* parent, const QString& title, const std::string& text);

class QtWindowView : public WindowView {
 public:
  QtWindowView(QWidget* window, const Session& session, std::function<void()> close)
      : window_(window), session_(session), close_(std::move(close)) {}

  // The widget that takes the focus for a control (the window's own control enum, as an int).
  void SetFocusTarget(int control, QWidget* widget) { focusTargets_[control] = widget; }

  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override;
  void Repaint() override;
  void Close() override { close_(); }

 private:
  QWidget* window_;
  const Session& session_;
  std::function<void()> close_;
  std::map<int, QWidget*> focusTargets_;
};

}  // namespace tarvo
