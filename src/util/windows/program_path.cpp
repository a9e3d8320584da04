/*
 * Returns the running executable's path. The buffer starts at MAX_PATH and doubles while the
 * result fills it; failure, or a path beyond 32768 characters, gives an empty path.
 */
#include "util/program_path.h"

#include <windows.h>

#include <string>

namespace tarvo {

std::filesystem::path RunningProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace tarvo
