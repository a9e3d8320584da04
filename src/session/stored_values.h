#pragma once
// Every value the client keeps in its settings store, in one place: the per-user preferences
// (login window and settings window) and the per-machine selections of the main window, with
// their kinds and what a missing value reads as. Code that reads or writes one of these values
// names it through the constants below.
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/settings_store.h"

namespace tarvo {

// Keys of the two roots.
inline constexpr char kUserSettingsKey[] = "Software\\tarvovpnclient";       // CurrentUser
inline constexpr char kMachineSettingsKey[] = "\\SOFTWARE\\tarvovpnclient";  // LocalMachine
inline constexpr char kMachineSoftwareKey[] = "\\SOFTWARE\\";
inline constexpr char kMachineSettingsSubkey[] = "tarvovpnclient";

namespace stored {

// Per user, written by the login window after a successful login.
inline constexpr char savepassword[] = "savepassword";
inline constexpr char saveautodial[] = "saveautodial";
inline constexpr char savelang[] = "savelang";
inline constexpr char username[] = "username";
inline constexpr char password[] = "password";

// Per user, written by the settings window when it is confirmed.
inline constexpr char hotkeyClearBrowserCheck[] = "shortcutdelcheck";
inline constexpr char hotkeyCheck[] = "shortcutkeycheck";
inline constexpr char hotkeyChoice[] = "shortcutname";
inline constexpr char autoIpChangeCheck[] = "aclcheck";
inline constexpr char autoIpChangeInterval[] = "acltime";
inline constexpr char autoIpChangeClearBrowserCheck[] = "acldelcheck";
inline constexpr char redialCheck[] = "redialcheck";
inline constexpr char redialInterval[] = "redialtime";
inline constexpr char minimizeOnConnectCheck[] = "taskmincheck";
inline constexpr char networkLockCheck[] = "stoplocalcheck";

// Per machine, all texts, written together at exit after a successful login.
inline constexpr char AREACombobox2[] = "AREACombobox2";
inline constexpr char IPCombobox2[] = "IPCombobox2";
inline constexpr char apptype[] = "apptype";
inline constexpr char routetype[] = "routetype";
inline constexpr char gameAreaValue[] = "gameareainfo";
inline constexpr char gameNameValue[] = "gamenameinfo";
inline constexpr char gameZoneValue[] = "gameclassinfo";

// The index texts hold "-1" when nothing is selected; readers treat it like a missing value.
inline constexpr char kNoSelection[] = "-1";

}  // namespace stored

enum class StoredKind {
  Flag,       // 32-bit integer 1/0; a missing flag reads as `flag_when_missing`
  Text,       // string data; a missing text reads as `text_when_missing`
  Protected,  // the remembered password: kept by the secret store, never as plain data
};

struct StoredValue {
  std::string_view name;
  SettingsRoot root;
  StoredKind kind;
  bool flag_when_missing = false;
  std::string_view text_when_missing;
};

inline constexpr std::array kStoredValues = {
    // Login window. A missing "savelang" selects the first language and applies none.
    StoredValue{stored::savepassword, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    StoredValue{stored::saveautodial, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    StoredValue{stored::savelang, SettingsRoot::CurrentUser, StoredKind::Text, false, ""},
    StoredValue{stored::username, SettingsRoot::CurrentUser, StoredKind::Text, false, ""},
    StoredValue{stored::password, SettingsRoot::CurrentUser, StoredKind::Protected, false, ""},
    // Settings window. A text is read only while its feature's flag is on; otherwise the
    // window shows the design value given here.
    StoredValue{stored::hotkeyClearBrowserCheck, SettingsRoot::CurrentUser, StoredKind::Flag, false,
                ""},
    StoredValue{stored::hotkeyCheck, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    StoredValue{stored::hotkeyChoice, SettingsRoot::CurrentUser, StoredKind::Text, false, "F6"},
    StoredValue{stored::autoIpChangeCheck, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    StoredValue{stored::autoIpChangeInterval, SettingsRoot::CurrentUser, StoredKind::Text, false,
                "180"},
    StoredValue{stored::autoIpChangeClearBrowserCheck, SettingsRoot::CurrentUser, StoredKind::Flag,
                false, ""},
    StoredValue{stored::redialCheck, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    StoredValue{stored::redialInterval, SettingsRoot::CurrentUser, StoredKind::Text, false, "30"},
    StoredValue{stored::minimizeOnConnectCheck, SettingsRoot::CurrentUser, StoredKind::Flag, true,
                ""},
    StoredValue{stored::networkLockCheck, SettingsRoot::CurrentUser, StoredKind::Flag, false, ""},
    // Main window selections: decimal indexes and label texts. Missing or "-1" indexes select
    // the first entry.
    StoredValue{stored::AREACombobox2, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::IPCombobox2, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::apptype, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::routetype, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::gameAreaValue, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::gameNameValue, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
    StoredValue{stored::gameZoneValue, SettingsRoot::LocalMachine, StoredKind::Text, false, ""},
};

// The entry of the table for `name` under `root` (names compared exactly), or null.
constexpr const StoredValue* FindStoredValue(SettingsRoot root, std::string_view name) {
  for (const StoredValue& value : kStoredValues)
    if (value.root == root && value.name == name) return &value;
  return nullptr;
}

// The interval texts of the preferences are decimal seconds: an optional sign and digits that
// fit a 32-bit integer, nothing else. Empty when the text is not such a number.
inline std::optional<int> ExactIntervalSeconds(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tarvo
