#pragma once
// The IP-change hot key: one system-wide key, chosen in the settings window, that hops the
// connection to the next line. Its id comes from the string atom "MyHotKey" and is kept in the
// session as HotkeyId. Any press of it runs the one-key IP change (with its rate limit), which
// the connection engine supplies. One IpChangeHotkey at a time listens to a Hotkeys backend.
#include <functional>

#include "net/hotkey_binding.h"
#include "platform/hotkeys.h"
#include "session/session.h"

namespace tarvo {

inline constexpr char kHotkeyAtomName[] = "MyHotKey";

class IpChangeHotkey : public HotkeyBinding {
 public:
  // `hotkeys` may be null (no hot-key backend): the hot key is then unavailable.
  IpChangeHotkey(Session& session, Hotkeys* hotkeys);
  ~IpChangeHotkey() override;
  IpChangeHotkey(const IpChangeHotkey&) = delete;
  IpChangeHotkey& operator=(const IpChangeHotkey&) = delete;

  // The one-key IP change run by every press; empty until the engine sets it.
  void SetOneChangeLine(std::function<void()> changeIpItem);

  // Takes `key` without modifiers as the hot key, under the id of the atom "MyHotKey" (added,
  // or found when it exists) less 0xC000, which becomes HotkeyId. Failures are ignored.
  void ApplyHotKey(VirtualKey key) override;
  // Gives up the key under HotkeyId and drops the atom's reference; errors are ignored. Safe
  // when nothing is registered.
  void ReleaseHotkey() override;
  // A press of the hot key (any id): runs the one-key IP change.
  void HotKeyDown(int id);

  // False on a desktop without global hot keys; the settings window then says so.
  bool Available() const override;

 private:
  Session& session_;
  Hotkeys* hotkeys_;
  std::function<void()> changeIpItem_;
};

}  // namespace tarvo
