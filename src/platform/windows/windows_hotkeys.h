#pragma once
// Global hot keys on Windows: RegisterHotKey on a message-only window that a thread of its own
// creates and serves. Registrations are made on that thread (RegisterHotKey binds a key to a
// window of the calling thread), and each WM_HOTKEY is posted to the main thread as its id.
// A key held down presses once (MOD_NOREPEAT).
#include <memory>
#include <set>

#include "platform/hotkeys.h"

namespace tarvo {

class WindowsHotkeys : public Hotkeys {
 public:
  // Starts the window's thread and waits until the window exists (or could not be made).
  explicit WindowsHotkeys(Scheduler& scheduler);
  // Gives up every key, closes the window and ends its thread.
  ~WindowsHotkeys() override;

  bool Available() const override;
  bool Register(int id, VirtualKey key) override;
  bool Unregister(int id) override;

  // The class name of the message-only window (for tests, which find it to play a press).
  static const wchar_t* WindowClassName();

 private:
  struct Window;
  std::unique_ptr<Window> window_;
  std::set<int> registered_;
};

}  // namespace tarvo
