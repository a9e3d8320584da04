#include "account/remembered_login.h"

#include "util/registry.h"

namespace tarvo {

std::optional<std::string> RememberedLoginStore::PlainPasswordValue() {
  auto value = settings_.Read(SettingsRoot::CurrentUser, kUserSettingsKey, values::kPassword);
  if (!value || value->kind != SettingValue::Kind::String) return std::nullopt;
  return value->text;
}

void RememberedLoginStore::Read(RememberedLogin& into) {
  Registry reg(settings_, SettingsRoot::CurrentUser);
  reg.OpenKey(kUserSettingsKey, true);
  reg.SelectValue(values::kSavePassword);
  into.savePassword = reg.ReadBool();
  if (into.savePassword) {
    reg.SelectValue(values::kUserName);
    into.userName = reg.ReadStr();
    // An earlier installation's plain value wins until the next login replaces it.
    if (auto plain = PlainPasswordValue())
      into.password = *plain;
    else if (secrets_.Available())
      into.password = secrets_.Load(secretName_).value_or("");
  }
  reg.SelectValue(values::kSaveLang);
  into.saveLang = reg.ReadStr();
}

bool RememberedLoginStore::Write(const LoginToRemember& login) {
  Registry reg(settings_, SettingsRoot::CurrentUser);
  reg.OpenKey(kUserSettingsKey, true);
  reg.SelectValue(values::kSavePassword);
  reg.WriteBool(login.savePassword);
  bool remembered = true;
  if (login.savePassword) {
    reg.SelectValue(values::kUserName);
    reg.WriteStr(login.userName);
    remembered = secrets_.Available() && secrets_.Store(secretName_, login.password);
  }
  // A password in clear never stays in the settings file past a successful login.
  if (PlainPasswordValue()) {
    reg.SelectValue(values::kPassword);
    reg.DeleteValue();
  }
  reg.SelectValue(values::kSaveLang);
  reg.WriteStr(std::to_string(login.languageIndex));
  reg.SelectValue(values::kSaveAutoDial);
  reg.WriteBool(login.saveAutoDial);
  return remembered;
}

}  // namespace tarvo
