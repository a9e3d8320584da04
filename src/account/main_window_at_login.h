#pragma once
#include <string>

#include "views/main_controls.h"
#include "views/window_state.h"

namespace tarvo {

// What the login does to the (still hidden) main window, whose presenter implements it.
class MainWindowAtLogin {
 public:
  virtual ~MainWindowAtLogin() = default;
  // Sets every text of the window for an interface language.
  virtual void ApplyLanguage(int langMode) = 0;
  // The reminders of a newer client, after the login announced one.
  virtual void StartVersionCheck() = 0;
  // The line list and, when offered, the route list, right after the login was accepted.
  virtual void DownloadListsAfterLogin(const std::string& userName) = 0;
  // The window's controls (its status panel is filled on success).
  virtual WindowState<MainControl>& state() = 0;
};

}  // namespace tarvo
