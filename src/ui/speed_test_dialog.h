#pragma once
// The speed-test dialog on screen: the single test's reply lines in a list box and the
// retry button, in a fixed 254 × 205 client area with a single border, the system menu and a
// minimize box. Shown without blocking the main window; the controller places it.
#include <QDialog>
#include <functional>

#include "lines/single_speed_test.h"
#include "session/session.h"
#include "ui/state_binder.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvo {

class SpeedTestDialog : public QDialog, public SpeedTestDialogView {
  Q_OBJECT

 public:
  // Draws `controller` and becomes its view until destroyed; the controller outlives the dialog.
  SpeedTestDialog(SpeedTestDialogController& controller, const Session& session,
                  QWidget* parent = nullptr);
  ~SpeedTestDialog() override;

  // SpeedTestDialogView
  void ShowAt(WindowPoint at) override;
  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override;
  void Repaint() override;
  void Close() override;

  // Message boxes go here instead of a modal box when set (tests).
  std::function<void(MessageIcon, const std::string&)> messageHook;

  QListWidget* list() const { return replyList_; }
  QPushButton* retryButton() const { return retryButton_; }
  QLabel* lossLabel() const { return lossLabel_; }

 private:
  void DrawList(const ControlState& state);

  SpeedTestDialogController& controller_;
  const Session& session_;
  QListWidget* replyList_;
  QPushButton* retryButton_;
  QLabel* lossLabel_;
  StateBinder<SpeedTestControl> binder_;
};

}  // namespace tarvo
