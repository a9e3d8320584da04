#pragma once
// The dialogs the login and main windows open: each call creates the dialog, shows it modally
// and destroys it when it closes.
namespace tarvo {

class AccountDialogs {
 public:
  virtual ~AccountDialogs() = default;
  virtual void ShowRegistration() = 0;
  virtual void ShowTopUp() = 0;
  virtual void ShowPasswordChange() = 0;
  // The update prompt; its outcome is the session's service.updateChosen.
  virtual void ShowUpdatePrompt() = 0;
};

}  // namespace tarvo
