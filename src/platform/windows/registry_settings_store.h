#pragma once
// The stored preferences in the Windows registry itself: the per-user root is HKEY_CURRENT_USER,
// the per-machine root HKEY_LOCAL_MACHINE, keys are the registry's own paths (the registry
// ignores letter case as the store does). Strings are REG_SZ, integers REG_DWORD and bytes
// REG_BINARY; a value of another registry type reads as missing. Every write is flushed.
#include <string>

#include "platform/settings_store.h"

namespace tarvo {

class RegistrySettingsStore : public SettingsStore {
 public:
  // `base` (may be empty) is put before every key path: the tests keep their keys under one key
  // of their own.
  explicit RegistrySettingsStore(std::string base = {}) : base_(std::move(base)) {}

  bool KeyExists(SettingsRoot root, const std::string& key) override;
  bool CreateKey(SettingsRoot root, const std::string& key) override;
  std::optional<SettingValue> Read(SettingsRoot root, const std::string& key,
                                   const std::string& name) override;
  void Write(SettingsRoot root, const std::string& key, const std::string& name,
             const SettingValue& value) override;
  void DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) override;
  std::vector<std::string> ValueNames(SettingsRoot root, const std::string& key) override;

 private:
  std::wstring PathOf(const std::string& key) const;

  std::string base_;
};

}  // namespace tarvo
