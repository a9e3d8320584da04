#pragma once
// The settings window ("高级设置") drawn with Qt: a fixed 644 × 413 dialog that stays on top,
// centred on the screen, with its five groups at their design places. It draws the state of a
// SettingsController and hands every click and edit to it; all behaviour is the controller's.
//
// Opening it from a menu:
//   SettingsController settings(session, store, ip_change_hotkey, &dns, client_address);
//   SettingsWindow window(settings, main_window);
//   window.exec();
#include <QDialog>
#include <array>

#include "net/settings_controller.h"
#include "views/views.h"

class QWidget;

namespace tarvo {

class SettingsWindow : public QDialog, public WindowView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 644;
  static constexpr int kClientHeight = 413;

  explicit SettingsWindow(SettingsController& controller, QWidget* parent = nullptr);
  ~SettingsWindow() override;

  // WindowView
  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override;
  void Repaint() override;
  void Close() override;

  // The widget that draws `control` (the dialog itself for the window).
  QWidget* Widget(SettingsControl control) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void ConnectInput();
  void Draw(SettingsControl control);
  void DrawAll();
  void CentreOnScreen();

  SettingsController& controller_;
  std::array<QWidget*, static_cast<std::size_t>(SettingsControl::kCount)> widgets_{};
  bool drawing_ = false;  // true while state is copied into widgets: their signals are not input
};

}  // namespace tarvo
