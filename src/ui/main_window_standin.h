#pragma once
// A minimal main window that holds the place of the real one: its caption, the status panel
// texts, the account menu, and the balloons and messages of the main window's view.
#include <QMainWindow>
#include <QSystemTrayIcon>

#include "account/account_dialogs.h"
#include "app/main_controls.h"
#include "app/session.h"
#include "app/views.h"
#include "app/window_state.h"
#include "ui/state_binder.h"

namespace tarvo {

class MainWindowStandin : public QMainWindow, public MainView {
 public:
  MainWindowStandin(WindowState<MainControl>& state, const Session& session,
                    AccountDialogs& dialogs);

  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override {}
  void Repaint() override;
  void Close() override { close(); }
  void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) override;
  void MinimizeToTray() override { hide(); }
  void RestoreFromTray() override { showNormal(); }
  void CopyToClipboard(const std::string& text) override;

 private:
  const Session& session_;
  StateBinder<MainControl> binder_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace tarvo
