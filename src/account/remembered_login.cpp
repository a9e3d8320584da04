/*
 * Reads and writes the login window's remembered values, taking the password from the secret store
 * and removing any plain password left in the settings.
 */
#include "account/remembered_login.h"

#include "platform/registry.h"

namespace tarvo {

// A value of any kind other than string counts as no plain password.
std::optional<std::string> RememberedLoginStore::PlainPasswordValue() {
  auto value = settings_.Read(SettingsRoot::CurrentUser, kUserSettingsKey, stored::password);
  if (!value || value->kind != SettingValue::Kind::String) return std::nullopt;
  return value->text;
}

void RememberedLoginStore::Read(RememberedLogin& into) {
  Registry reg(settings_, SettingsRoot::CurrentUser);
  reg.OpenKey(kUserSettingsKey, true);
  reg.SelectValue(stored::savepassword);
  into.savePassword = reg.ReadBool();
  // The name and password are read only when saving was chosen; otherwise `into` keeps what it
  // held. With neither a plain value nor a secret service, the password also stays unchanged.
  if (into.savePassword) {
    reg.SelectValue(stored::username);
    into.userName = reg.ReadStr();
    // An earlier installation's plain value wins until the next login replaces it.
    if (auto plain = PlainPasswordValue())
      into.password = *plain;
    else if (secrets_.Available())
      into.password = secrets_.Load(secretName_).value_or("");
  }
  reg.SelectValue(stored::savelang);
  into.saveLang = reg.ReadStr();
}

bool RememberedLoginStore::Write(const LoginToRemember& login) {
  Registry reg(settings_, SettingsRoot::CurrentUser);
  reg.OpenKey(kUserSettingsKey, true);
  reg.SelectValue(stored::savepassword);
  reg.WriteBool(login.savePassword);
  bool remembered = true;
  if (login.savePassword) {
    reg.SelectValue(stored::username);
    reg.WriteStr(login.userName);
    // This is false when the secret service is missing or refuses the password; with saving off,
    // the result stays true.
    remembered = secrets_.Available() && secrets_.Store(secretName_, login.password);
  }
  // A password in clear never stays in the settings file past a successful login.
  if (PlainPasswordValue()) {
    reg.SelectValue(stored::password);
    reg.DeleteValue();
  }
  reg.SelectValue(stored::savelang);
  // The index is written as decimal text, so the default -1 is stored as "-1".
  reg.WriteStr(std::to_string(login.languageIndex));
  reg.SelectValue(stored::saveautodial);
  reg.WriteBool(login.saveAutoDial);
  return remembered;
}

}  // namespace tarvo
