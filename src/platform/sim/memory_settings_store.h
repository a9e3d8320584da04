#pragma once
#include <mutex>

#include "platform/settings_store.h"
#include "platform/settings_tree.h"

namespace tarvo {

// Both roots in memory; for tests and the demo.
class MemorySettingsStore : public SettingsStore {
 public:
  bool KeyExists(SettingsRoot root, const std::string& key) override;
  bool CreateKey(SettingsRoot root, const std::string& key) override;
  std::optional<SettingValue> Read(SettingsRoot root, const std::string& key, const std::string& name) override;
  void Write(SettingsRoot root, const std::string& key, const std::string& name, const SettingValue& value) override;
  void DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) override;
  std::vector<std::string> ValueNames(SettingsRoot root, const std::string& key) override;

  // Makes every later Write fail, as a full disk would.
  void FailWrites(bool fail) { failWrites_ = fail; }

 private:
  SettingsTree& Tree(SettingsRoot root) { return root == SettingsRoot::CurrentUser ? user_ : machine_; }
  std::mutex mutex_;
  SettingsTree user_, machine_;
  bool failWrites_ = false;
};

}  // namespace tarvo
