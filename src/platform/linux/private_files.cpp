/*
 * Writes and reads root-owned files through raw system calls, so that links are not followed and
 * modes come out exact. EnsureOwnedDir prepares a folder. WriteFileWithMode writes a sibling
 * ".new" file and renames it over the target. ReadRegularFile reads a file only when the opened
 * descriptor is a regular file. RemoveFile and PathExists report their result without throwing.
 */
#include "platform/linux/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvo {

namespace fs = std::filesystem;

bool EnsureOwnedDir(const fs::path& dir, unsigned mode) {
  std::error_code ec;
  if (!dir.has_parent_path() || dir.parent_path() == dir) return false;
  if (!fs::exists(dir.parent_path(), ec)) fs::create_directories(dir.parent_path(), ec);
  // EEXIST is accepted here; the lstat below then rejects anything that is not a real folder, a
  // symbolic link to a folder included.
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::geteuid()) return false;
  // Only a differing mode is changed, e.g. a folder found at 0755 when 0700 is asked for.
  if ((info.st_mode & 07777) != mode && ::chmod(dir.c_str(), mode) != 0) return false;
  return true;
}

bool WriteFileWithMode(const fs::path& path, const std::string& data, unsigned mode) {
  fs::path temporary = path;
  temporary += ".new";
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The open's 0600 is reduced by umask; fchmod then sets the asked mode exactly.
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t written = 0;
  while (ok && written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      written += static_cast<std::size_t>(n);
  }
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool ReadRegularFile(const fs::path& path, std::string& data) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  data.clear();
  char buffer[4096];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool RemoveFile(const fs::path& path) {
  // A file that was already absent counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool PathExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace tarvo
