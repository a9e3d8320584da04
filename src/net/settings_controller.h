#pragma once
// The settings window ("高级设置"): automatic IP change, the IP-change hot key, automatic redial,
// minimizing after connecting, the local network lock and the DNS choice. Creating the
// controller loads the stored preferences into its controls and into the session (the program
// also creates one at start-up, never shown, for that load alone). Confirming applies the DNS
// choice, checks the intervals, stores the preferences and copies them into the session, where
// the connection engine reads them.
#include <functional>
#include <string>

#include "net/dns_control.h"
#include "net/hotkey_binding.h"
#include "net/settings_controls.h"
#include "platform/settings_store.h"
#include "session/session.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

class Registry;

// Shortest intervals the window accepts, in seconds.
inline constexpr int kMinAutoIpChangeSeconds = 30;
inline constexpr int kMinAutoRedialSeconds = 15;

// Design values of the window's controls.
inline constexpr char kDesignHotkeyName[] = "F6";
inline constexpr char kDesignAutoIpChangeSeconds[] = "180";
inline constexpr char kDesignAutoRedialSeconds[] = "30";
inline constexpr char kDesignCustomDns[] = "202.96.128.86,202.96.134.33";

class SettingsController {
 public:
  using ClientAddress = std::function<std::string()>;

  // Loads the stored preferences (the window's creation). `dns` may be null in the start-up
  // object, which is never shown; `vpn_client_ip` gives the VPN link's client address, empty
  // when no link is up.
  SettingsController(Session& session, SettingsStore& store, HotkeyBinding& hotkey,
                     DnsControl* dns = nullptr, ClientAddress vpn_client_ip = {});

  WindowState<SettingsControl>& State() { return state_; }
  const WindowState<SettingsControl>& State() const { return state_; }
  // The window that shows messages and closes; null until a window draws this controller.
  void AttachView(WindowView* view) { view_ = view; }

  // The window is shown: captions in the session's language; the IP-change groups only when
  // the service offers IP change; only the DNS choice and the buttons while connected.
  void OnShow();
  // "确认": applies the DNS choice, validates, stores, closes. Stays open after a warning.
  void ApplySettings();
  // The command line's "settings set": like the confirm, but only the checks that concern the
  // one preference that changed run.
  void ConfirmChange(SettingsControl changed);
  // "取消": closes without storing anything.
  void DiscardSettings();
  // Why the last confirm could not store everything, for the user (with the store's message,
  // which names its file); empty when it could.
  const std::string& StoreError() const { return storeError_; }

  // User input. Checking a DNS choice unchecks the others; a DNS choice is not unchecked by
  // itself.
  void SetChecked(SettingsControl control, bool checked);
  void SetText(SettingsControl control, std::string text);
  void SelectItem(SettingsControl control, int index);

  DnsChoice SelectedDnsChoice() const;

  // Title of the window's message boxes: the application title.
  std::string MessageTitle() const;

  // Tool tips, and the grey text an empty edit box shows.
  std::string Hint(SettingsControl control) const;
  static std::string Placeholder(SettingsControl control);

 private:
  // Runs one load or save block with a fresh registry helper on the per-user key; an error ends
  // only that block.
  template <typename Block>
  void RunBlock(Block&& block);

  void LoadStoredPreferences();
  void LoadHotkey(Registry& registry);
  void LoadAutoIpChange(Registry& registry);
  void LoadRedial(Registry& registry);
  void LoadLockAndMinimize(Registry& registry);
  void ApplyHotkeyChoice();

  void SetCaptions();
  void ShowIpChangeGroups();
  void ShowHotkeyAvailability();
  void LockWhileConnected();

  bool ApplyDnsStep();
  bool ValidateIntervals();
  bool ValidateChange(SettingsControl changed);
  bool ValidateNotBothAutomatic();
  bool ValidateAutoIpChangeInterval();
  bool ValidateRedialInterval();
  void StoreAndClose();
  void SaveHotkey(Registry& registry);
  void SaveAutoIpChange(Registry& registry);
  void SaveRedial(Registry& registry);

  void Warn(std::string_view english, std::string_view chinese);
  void CloseWindow();
  void SelectHotkeyName(const std::string& name);

  Session& session_;
  SettingsStore& store_;
  HotkeyBinding& hotkey_;
  DnsControl* dns_;
  ClientAddress vpn_client_ip_;
  WindowView* view_ = nullptr;
  WindowState<SettingsControl> state_;
  std::string unlistedHotkeyName_;  // a stored key name the list does not hold
  std::string storeError_;
  bool storing_ = false;  // a confirm's save blocks are running
};

// The settings object the program creates once at start-up, after the login, and never shows:
// it loads the stored preferences into the session and takes the hot key when it is on.
void LoadPreferencesAtStartup(Session& session, SettingsStore& store, HotkeyBinding& hotkey);

}  // namespace tarvo
