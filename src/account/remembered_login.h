#pragma once
// The login window's remembered settings in the per-user key "Software\tarvovpnclient":
// "savepassword", "username", "savelang", "saveautodial" in the settings store, and the
// password in the desktop's secret store, never in a file. A plain "password" string left in
// the settings by an earlier installation is read once and taken out of the file at the next
// successful login.
#include <optional>
#include <string>

#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "session/stored_values.h"

namespace tarvo {

// The name of the remembered password in the secret store.
inline constexpr const char* kPasswordSecretName = "password";
// The demo's password, kept apart from a real account's.
inline constexpr const char* kDemoSecretName = "demo password";

struct RememberedLogin {
  bool savePassword = false;
  std::string userName;
  std::string password;
  std::string saveLang;  // decimal index of the language list, empty when none was saved
};

struct LoginToRemember {
  bool savePassword = false;
  std::string userName;  // as typed
  std::string password;  // as typed
  int languageIndex = -1;
  bool saveAutoDial = false;
};

class RememberedLoginStore {
 public:
  RememberedLoginStore(SettingsStore& settings, SecretStore& secrets,
                       std::string secretName = kPasswordSecretName)
      : settings_(settings), secrets_(secrets), secretName_(std::move(secretName)) {}

  // Whether a password can be remembered at all (a secret service answers).
  bool CanRememberPassword() { return secrets_.Available(); }

  // Reads the values in the order the login window applies them; raises RegistryError at the
  // first value of a wrong type, with what was read so far in `into`.
  void Read(RememberedLogin& into);

  // Writes the values of a successful login. Returns false when the password was to be
  // remembered but no secret service took it. Raises RegistryError when the settings cannot
  // be written.
  bool Write(const LoginToRemember& login);

 private:
  std::optional<std::string> PlainPasswordValue();

  SettingsStore& settings_;
  SecretStore& secrets_;
  std::string secretName_;
};

}  // namespace tarvo
