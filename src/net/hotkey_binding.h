#pragma once
// The system-wide key the settings window chooses (the IP-change hot key): what the settings ask
// of whoever holds it.
#include "platform/hotkeys.h"

namespace tarvo {

class HotkeyBinding {
 public:
  virtual ~HotkeyBinding() = default;
  // Takes `key` as the hot key; failures are ignored.
  virtual void ApplyHotKey(VirtualKey key) = 0;
  // Gives up the key; safe when none is taken.
  virtual void ReleaseHotkey() = 0;
  // False on a desktop without global hot keys.
  virtual bool Available() const = 0;
};

}  // namespace tarvo
