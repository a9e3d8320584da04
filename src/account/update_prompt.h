#pragma once
// The update prompt shown during login when the service announces a newer client.
#include <string>

#include "platform/shell.h"
#include "session/session.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

enum class UpdatePromptControl {
  window,            // caption
  explanationLabel,  // explanation, red
  downloadButton,    // download now
  laterButton,       // later
  kCount
};

// Opens the download address in the browser. Only web addresses (http, https) are opened: the
// address comes from the service and must not start a local program or open a local file.
void OpenDownloadAddress(Shell& shell, const std::string& url);

class UpdatePromptController {
 public:
  UpdatePromptController(Session& session, Shell& shell, WindowView& view)
      : session_(session), shell_(shell), view_(view) {}

  WindowState<UpdatePromptControl>& state() { return state_; }
  void OnShow();
  void DownloadUpdate();  // download
  void PostponeUpdate();  // later; the close box does the same

 private:
  Session& session_;
  Shell& shell_;
  WindowView& view_;
  WindowState<UpdatePromptControl> state_;
};

}  // namespace tarvo
