#pragma once
// The login window: remembered name, password and language; the three interface languages;
// the login sequence (field checks, keys, bootstrap, update decision, login post, reply
// judgement and the success steps).
#include <functional>
#include <optional>
#include <string>

#include "account/account_dialogs.h"
#include "account/login_controls.h"
#include "account/main_window_at_login.h"
#include "account/remembered_login.h"
#include "platform/shell.h"
#include "protocol/texts.h"
#include "service_client/service_client.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// An account to show in the progress line (the demo's account).
struct AccountHint {
  std::string userName;
  std::string password;
};

class LoginController {
 public:
  static constexpr int kLoginPostTimeoutMs = 2000;

  struct Parts {
    ServiceClient& service;
    RememberedLoginStore& remembered;
    // The (still hidden) main window: relabelled with the language, its version check started by
    // an announced update, its status panel and lists filled on success.
    MainWindowAtLogin& main;
    AccountDialogs& dialogs;
    Shell& shell;
  };

  LoginController(Parts parts, WindowView& view);

  WindowState<LoginControl>& state() { return state_; }

  // Shown in the progress line in place of the welcome text.
  void SetAccountHint(AccountHint hint) { hint_ = std::move(hint); }

  // Window events.
  void OnCreate();
  void OnShow();  // the banner page
  void ChooseLanguage(int entry);
  void ToggleLanguage();
  void EditUserName(std::string text) {
    state_.SetText(LoginControl::userNameEdit, std::move(text));
  }
  void EditPassword(std::string text) {
    state_.SetText(LoginControl::passwordEdit, std::move(text));
  }
  void SetRememberPassword(bool checked);
  void LogIn();  // also Enter anywhere in the window
  void Quit();   // also Esc and the close box
  void OpenRegistration() { parts_.dialogs.ShowRegistration(); }
  void OpenTopUp() { parts_.dialogs.ShowTopUp(); }

  // A login sequence is running (its requests let window events through).
  bool Busy() const { return busy_; }

 private:
  Session& session() { return parts_.service.session(); }
  std::string Text(std::string_view english, std::string_view chinese) {
    return PickText(session().language, english, chinese);
  }
  void ApplyLanguage();
  void ShowProgressNote();
  void ShowProgress(const std::string& text);
  void HideProgress() { state_.SetVisible(LoginControl::progressLabel, false); }

  // The window's inputs as they stood when the login was pressed.
  using TypedLogin = LoginToRemember;
  void RunLogin(const TypedLogin& typed);
  bool Bootstrap();
  bool DecideUpdate();
  bool JudgeReply(const std::string& reply);
  void Succeed(const TypedLogin& typed, const std::string& user, const std::string& password,
               const std::string& reply);
  void FillMainStatus(const std::string& user, const std::string& reply);
  void RememberLogin(const TypedLogin& typed);
  void CloseWindow();

  Parts parts_;
  WindowView& view_;
  WindowState<LoginControl> state_;
  std::optional<AccountHint> hint_;
  bool secretsAvailable_ = true;
  bool busy_ = false;
  bool closed_ = false;
};

}  // namespace tarvo
