/*
 * Stores settings in files, one for the current user and one for the machine, each parsed whole
 * into a SettingsTree. Reads take no file lock. Each change takes an exclusive flock on a side
 * ".lock" file, re-reads the file, edits the tree and writes it back by atomic replacement, so
 * writers in different processes take turns. A mutex also serializes calls within one process. On
 * the change path, a file that cannot be read raises SettingsStoreError instead of being
 * overwritten.
 */
#include "platform/linux/file_settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace fs = std::filesystem;

namespace {

fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  // An unset or empty variable gives an empty path, which callers treat as absent.
  return (value && *value) ? fs::path(value) : fs::path();
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
  // Reads errno, so callers must keep errno from the failing call until they reach this function.
  throw SettingsStoreError(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void WriteFileAtomically(const fs::path& path, const std::string& data, unsigned mode) {
  std::error_code ec;
  // Errors here are ignored; a missing folder shows up as mkostemp's failure instead.
  fs::create_directories(path.parent_path(), ec);
  // A fresh name of our own: mkostemp creates it exclusively (O_EXCL), so nothing planted under
  // that name, a link least of all, is ever opened or followed.
  std::string pattern = path.string() + ".tmp.XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) Fail("cannot create", pattern);
  const fs::path temporary = pattern;
  // errno is saved around the close and the unlink, so the message reports the first failure.
  auto failAfterOpen = [&](const char* what, const fs::path& named) {
    int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    errno = saved;
    Fail(what, named);
  };
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
    failAfterOpen("cannot set the rights of", temporary);
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      // An interrupted write is retried, and a short write loops on the remaining bytes.
      if (errno == EINTR) continue;
      failAfterOpen("cannot write", temporary);
    }
    written += static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename, so the final name never points at a half-written
  // file.
  if (::fsync(fd) != 0) failAfterOpen("cannot flush", temporary);
  int closing = fd;
  // fd is cleared before close so that failAfterOpen cannot close it a second time.
  fd = -1;
  if (::close(closing) != 0) failAfterOpen("cannot flush", temporary);
  // rename replaces the old file in one step, so readers see either the old contents or the new,
  // never a mix.
  if (::rename(temporary.c_str(), path.c_str()) != 0) failAfterOpen("cannot replace", path);
  // Syncs the folder so that the rename itself is on disk. A failure here is ignored, since the
  // file is already in place.
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

FileSettingsStore::FileSettingsStore(fs::path userFile, fs::path machineFile)
    : userFile_(std::move(userFile)), machineFile_(std::move(machineFile)) {}

fs::path FileSettingsStore::DefaultUserDir() {
  // The first variable set wins. For example, with only HOME=/home/u set, the folder is
  // /home/u/.config/tarvovpnclient.
  if (auto dir = EnvPath("TARVO_USER_CONFIG_DIR"); !dir.empty()) return dir;
  if (auto dir = EnvPath("XDG_CONFIG_HOME"); !dir.empty()) return dir / "tarvovpnclient";
  if (auto home = EnvPath("HOME"); !home.empty()) return home / ".config" / "tarvovpnclient";
  // Relative to the working directory when none of the variables is set.
  return fs::path(".config") / "tarvovpnclient";
}

fs::path FileSettingsStore::DefaultMachineDir() {
  if (auto dir = EnvPath("TARVO_MACHINE_CONFIG_DIR"); !dir.empty()) return dir;
  return "/var/lib/tarvovpnclient";
}

const fs::path& FileSettingsStore::FileOf(SettingsRoot root) const {
  // Every root other than CurrentUser maps to the machine file.
  return root == SettingsRoot::CurrentUser ? userFile_ : machineFile_;
}

FileSettingsStore::Contents FileSettingsStore::ReadContents(SettingsRoot root) const {
  const fs::path& file = FileOf(root);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file (or no folder) yet: no values.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    // Any other open error returns an empty tree together with the problem. Load ignores the
    // problem, and LoadForChange throws it.
    return {{}, "cannot read " + file.string() + ": " + std::strerror(errno)};
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string problem = "cannot read " + file.string() + ": " + std::strerror(errno);
      ::close(fd);
      return {{}, problem};
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {SettingsTree::Parse(text), {}};
}

SettingsTree FileSettingsStore::Load(SettingsRoot root) const {
  // A file that cannot be read reads as empty.
  return ReadContents(root).tree;
}

SettingsTree FileSettingsStore::LoadForChange(SettingsRoot root) const {
  Contents contents = ReadContents(root);
  if (!contents.problem.empty())
    throw SettingsStoreError(contents.problem + "; the file is left as it is");
  return std::move(contents.tree);
}

FileSettingsStore::FileLock FileSettingsStore::LockForChange(SettingsRoot root) const {
  const fs::path& file = FileOf(root);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path lockFile = file;
  lockFile += ".lock";
  // O_NOFOLLOW refuses a lock file that is a symbolic link. The lock file is created when missing
  // and is never removed here.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    int saved = errno;
    // The settings file itself is the better name when it cannot be read either.
    if (std::string problem = ReadContents(root).problem; !problem.empty())
      throw SettingsStoreError(problem + "; the file is left as it is");
    errno = saved;
    Fail("cannot lock", lockFile);
  }
  // Blocks until every other holder, in this process or another, releases the lock; an interrupted
  // wait is retried.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int saved = errno;
    ::close(fd);
    errno = saved;
    Fail("cannot lock", lockFile);
  }
  return FileLock(fd);
}

FileSettingsStore::FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

void FileSettingsStore::Save(SettingsRoot root, const SettingsTree& tree) {
  // The file is always written readable and writable by its owner only.
  WriteFileAtomically(FileOf(root), tree.Serialize(), 0600);
}

bool FileSettingsStore::KeyExists(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Load(root).KeyExists(key);
}

bool FileSettingsStore::CreateKey(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  // The first check runs without the file lock, so a key that already exists costs no lock.
  if (Load(root).KeyExists(key)) return true;
  std::optional<FileLock> fileLock;
  try {
    fileLock.emplace(LockForChange(root));
  } catch (const SettingsStoreError&) {
    // When the settings file itself cannot be read, that error propagates; a failure of the lock
    // alone returns false.
    if (!ReadContents(root).problem.empty()) throw;  // refused: the file is named
    return false;
  }
  SettingsTree tree = LoadForChange(root);
  // Checked again under the lock, because another writer may have created the key between the two
  // reads.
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
  // The lock is held until the function returns, across the read, change and write, so another
  // writer's change cannot be lost.
  FileLock fileLock = LockForChange(root);
  SettingsTree tree = LoadForChange(root);
  tree.Write(key, name, value);
  Save(root, tree);
}

void FileSettingsStore::DeleteValue(SettingsRoot root, const std::string& key,
                                    const std::string& name) {
  std::lock_guard lock(mutex_);
  FileLock fileLock = LockForChange(root);
  SettingsTree tree = LoadForChange(root);
  // The file is written only when a value was actually removed.
  if (tree.DeleteValue(key, name)) Save(root, tree);
}

std::vector<std::string> FileSettingsStore::ValueNames(SettingsRoot root, const std::string& key) {
  std::lock_guard lock(mutex_);
  return Load(root).ValueNames(key);
}

}  // namespace tarvo
