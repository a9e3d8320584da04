#include "platform/linux/file_settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvo {

namespace fs = std::filesystem;

namespace {

fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? fs::path(value) : fs::path();
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
  throw SettingsStoreError(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void WriteFileAtomically(const fs::path& path, const std::string& data, unsigned mode) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path temporary = path;
  temporary += ".tmp." + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) Fail("cannot create", temporary);
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = saved;
      Fail("cannot write", temporary);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    Fail("cannot flush", temporary);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    Fail("cannot replace", path);
  }
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

FileSettingsStore::FileSettingsStore(fs::path userFile, fs::path machineFile)
    : userFile_(std::move(userFile)), machineFile_(std::move(machineFile)) {}

fs::path FileSettingsStore::DefaultUserDir() {
  if (auto dir = EnvPath("TARVO_USER_CONFIG_DIR"); !dir.empty()) return dir;
  if (auto dir = EnvPath("XDG_CONFIG_HOME"); !dir.empty()) return dir / "tarvovpnclient";
  if (auto home = EnvPath("HOME"); !home.empty()) return home / ".config" / "tarvovpnclient";
  return fs::path(".config") / "tarvovpnclient";
}

fs::path FileSettingsStore::DefaultMachineDir() {
  if (auto dir = EnvPath("TARVO_MACHINE_CONFIG_DIR"); !dir.empty()) return dir;
  return "/var/lib/tarvovpnclient";
}

const fs::path& FileSettingsStore::FileOf(SettingsRoot root) const {
  return root == SettingsRoot::CurrentUser ? userFile_ : machineFile_;
}

SettingsTree FileSettingsStore::Load(SettingsRoot root) {
  std::ifstream in(FileOf(root), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return SettingsTree::Parse(text.str());
}

void FileSettingsStore::Save(SettingsRoot root, const SettingsTree& tree) {
  WriteFileAtomically(FileOf(root), tree.Serialize(), 0600);
}

bool FileSettingsStore::KeyExists(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Load(root).KeyExists(key);
}

bool FileSettingsStore::CreateKey(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  SettingsTree tree = Load(root);
  if (tree.KeyExists(key)) return true;
  tree.CreateKey(key);
  try {
    Save(root, tree);
    return true;
  } catch (const SettingsStoreError&) {
    return false;
  }
}

std::optional<SettingValue> FileSettingsStore::Read(SettingsRoot root, const std::string& key,
                                                    const std::string& name) {
  std::lock_guard lock(mutex_);
  return Load(root).Read(key, name);
}

void FileSettingsStore::Write(SettingsRoot root, const std::string& key, const std::string& name,
                              const SettingValue& value) {
  std::lock_guard lock(mutex_);
  SettingsTree tree = Load(root);
  tree.Write(key, name, value);
  Save(root, tree);
}

void FileSettingsStore::DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  SettingsTree tree = Load(root);
  if (tree.DeleteValue(key, name)) Save(root, tree);
}

std::vector<std::string> FileSettingsStore::ValueNames(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Load(root).ValueNames(key);
}

}  // namespace tarvo
