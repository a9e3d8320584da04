#pragma once
// The registry helper: one open key at a time under a chosen root, one selected value name,
// typed reads and writes. Reading a value of another type, and writing with no open key, raise
// RegistryError; opening a key that cannot be opened and reading missing values do not.
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/settings_store.h"

namespace tarvo {

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Registry {
 public:
  explicit Registry(SettingsStore& store, SettingsRoot root = SettingsRoot::CurrentUser)
      : store_(store), root_(root) {}

  void SetRoot(SettingsRoot root);
  SettingsRoot Root() const { return root_; }

  // Closes any open key; one leading backslash of `path` is ignored. With `create` a missing
  // key is created. False, with no key open, when the key cannot be opened.
  bool OpenKey(const std::string& path, bool create);
  void CloseKey() { open_.reset(); }
  bool KeyOpen() const { return open_.has_value(); }
  const std::string& CurrentKey() const { return key_; }

  void SelectValue(const std::string& name) { name_ = name; }
  bool ValueExists(const std::string& name);

  std::string ReadStr();                 // empty when missing
  bool ReadBool();                       // false when missing; 32-bit integer data, non-zero = true
  std::optional<int32_t> ReadInteger();  // empty when missing
  std::optional<std::string> ReadBinary();

  void WriteStr(const std::string& text);
  void WriteBool(bool value);
  void WriteInteger(int32_t value);
  void WriteBinary(const std::string& bytes);
  void DeleteValue();

 private:
  std::optional<SettingValue> ReadSelected();
  void Write(const SettingValue& value);

  SettingsStore& store_;
  SettingsRoot root_;
  std::optional<std::string> open_;  // normalized path of the open key
  std::string key_;                  // the path last asked for
  std::string name_;
};

}  // namespace tarvo
