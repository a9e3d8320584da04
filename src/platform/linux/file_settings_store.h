#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "platform/settings_store.h"
#include "platform/settings_tree.h"

namespace tarvo {

// One file per root. Every write replaces the file atomically (temporary file, fsync, rename,
// fsync of the folder), so a crash leaves the old or the new file, never a broken one. A change
// (create a key, write or delete a value) reads, changes and writes the file under an exclusive
// lock on "<file>.lock" beside it, so the windows and the command line never lose each other's
// changes. A file that exists but cannot be read (another user's, a folder) reads as empty and
// is never written over: a change raises SettingsStoreError naming it.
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
  std::optional<SettingValue> Read(SettingsRoot root, const std::string& key,
                                   const std::string& name) override;
  void Write(SettingsRoot root, const std::string& key, const std::string& name,
             const SettingValue& value) override;
  void DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) override;
  std::vector<std::string> ValueNames(SettingsRoot root, const std::string& key) override;

  const std::filesystem::path& FileOf(SettingsRoot root) const;

 private:
  struct Contents {
    SettingsTree tree;
    std::string problem;  // why the file could not be read; empty when it was (or is missing)
  };
  // Holds the lock of a root's file until destroyed.
  class FileLock {
   public:
    explicit FileLock(int fd) : fd_(fd) {}
    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

   private:
    int fd_;
  };

  Contents ReadContents(SettingsRoot root) const;
  SettingsTree Load(SettingsRoot root) const;
  // The tree to change and write back; raises SettingsStoreError when the file cannot be read.
  SettingsTree LoadForChange(SettingsRoot root) const;
  FileLock LockForChange(SettingsRoot root) const;
  void Save(SettingsRoot root, const SettingsTree& tree);

  std::filesystem::path userFile_, machineFile_;
  std::mutex mutex_;
};

// Writes `data` to `path` atomically and durably; raises SettingsStoreError on failure.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& data,
                         unsigned mode = 0600);

}  // namespace tarvo
