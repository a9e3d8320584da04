#pragma once
#include <filesystem>
#include <mutex>

#include "platform/settings_store.h"
#include "platform/settings_tree.h"

namespace tarvo {

// One file per root. Every write replaces the file atomically (temporary file, fsync, rename,
// fsync of the folder), so a crash leaves the old or the new file, never a broken one.
class FileSettingsStore : public SettingsStore {
 public:
  FileSettingsStore(std::filesystem::path userFile, std::filesystem::path machineFile);

  // $TARVO_USER_CONFIG_DIR or $XDG_CONFIG_HOME/tarvovpnclient or ~/.config/tarvovpnclient,
  // and $TARVO_MACHINE_CONFIG_DIR or /var/lib/tarvovpnclient.
  static std::filesystem::path DefaultUserDir();
  static std::filesystem::path DefaultMachineDir();
  static constexpr const char* kUserFileName = "user.conf";
  static constexpr const char* kMachineFileName = "machine.conf";

  bool KeyExists(SettingsRoot root, const std::string& key) override;
  bool CreateKey(SettingsRoot root, const std::string& key) override;
  std::optional<SettingValue> Read(SettingsRoot root, const std::string& key, const std::string& name) override;
  void Write(SettingsRoot root, const std::string& key, const std::string& name, const SettingValue& value) override;
  void DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) override;
  std::vector<std::string> ValueNames(SettingsRoot root, const std::string& key) override;

  const std::filesystem::path& FileOf(SettingsRoot root) const;

 private:
  SettingsTree Load(SettingsRoot root);
  void Save(SettingsRoot root, const SettingsTree& tree);

  std::filesystem::path userFile_, machineFile_;
  std::mutex mutex_;
};

// Writes `data` to `path` atomically and durably; raises SettingsStoreError on failure.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& data, unsigned mode = 0600);

}  // namespace tarvo
