/*
 * Forwards each settings call to one of two SettingsTree objects chosen by root (current user or
 * machine). The mutex is held for the whole call, so calls from different threads never interleave
 * within a tree.
 */
#include "platform/sim/memory_settings_store.h"

namespace tarvo {

bool MemorySettingsStore::KeyExists(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Tree(root).KeyExists(key);
}

bool MemorySettingsStore::CreateKey(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  Tree(root).CreateKey(key);
  // Always reports success; the tree ignores an empty path.
  return true;
}

std::optional<SettingValue> MemorySettingsStore::Read(SettingsRoot root, const std::string& key,
                                                      const std::string& name) {
  std::lock_guard lock(mutex_);
  return Tree(root).Read(key, name);
}

void MemorySettingsStore::Write(SettingsRoot root, const std::string& key, const std::string& name,
                                const SettingValue& value) {
  std::lock_guard lock(mutex_);
  // The check runs under the lock and before any change, so a refused write leaves both trees as
  // they were.
  if (failWrites_) throw SettingsStoreError("write refused");
  Tree(root).Write(key, name, value);
}

void MemorySettingsStore::DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  Tree(root).DeleteValue(key, name);
}

std::vector<std::string> MemorySettingsStore::ValueNames(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Tree(root).ValueNames(key);
}

}  // namespace tarvo
