#pragma once
// Global hot keys on an X display: the key is grabbed on the root window without modifiers, and
// also with Num Lock, Caps Lock and both, so the lock keys do not matter. A reader thread waits
// for the display's events and posts each press to the main thread.
#include <memory>
#include <string>

#include "platform/hotkeys.h"

namespace tarvo {

class X11Hotkeys : public Hotkeys {
 public:
  // `display` names the X display; empty takes $DISPLAY. Without a display (a Wayland session
  // without X, or none at all) the object is unavailable and every registration fails.
  explicit X11Hotkeys(Scheduler& scheduler, const std::string& display = {});
  ~X11Hotkeys() override;

  bool Available() const override;
  bool Register(int id, VirtualKey key) override;
  bool Unregister(int id) override;

 private:
  struct Display;
  void ReadEvents();

  std::unique_ptr<Display> x_;
};

}  // namespace tarvo
