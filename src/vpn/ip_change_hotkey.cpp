/*
 * Binds the single system-wide IP-change hot key. The constructor subscribes to the backend's
 * presses and the destructor unsubscribes. ApplyHotKey registers the key under an atom-derived id
 * kept in the session, and each press runs the callback the engine set.
 */
#include "vpn/ip_change_hotkey.h"

#include <utility>

namespace tarvo {

IpChangeHotkey::IpChangeHotkey(Session& session, Hotkeys* hotkeys)
    : session_(session), hotkeys_(hotkeys) {
  if (hotkeys_) hotkeys_->Listen([this](int id) { HotKeyDown(id); });
}

IpChangeHotkey::~IpChangeHotkey() {
  if (hotkeys_) hotkeys_->Listen(nullptr);
}

void IpChangeHotkey::SetOneChangeLine(std::function<void()> changeIpItem) {
  changeIpItem_ = std::move(changeIpItem);
}

void IpChangeHotkey::ApplyHotKey(VirtualKey key) {
  if (!hotkeys_) return;
  const int atom = hotkeys_->AddAtom(kHotkeyAtomName);
  if (atom == 0) return;  // the atom table is full
  // ReleaseHotkey later unregisters under this same session id.
  session_.hotkeyId = atom - kStringAtomBase;
  hotkeys_->Register(session_.hotkeyId, key);
}

void IpChangeHotkey::ReleaseHotkey() {
  if (!hotkeys_) return;
  hotkeys_->Unregister(session_.hotkeyId);
  hotkeys_->DeleteAtom(kHotkeyAtomName);
}

void IpChangeHotkey::HotKeyDown(int id) {
  // The id is not checked. With no callback set, a press does nothing.
  if (changeIpItem_) changeIpItem_();
}

bool IpChangeHotkey::Available() const {
  return hotkeys_ && hotkeys_->Available();
}

}  // namespace tarvo
