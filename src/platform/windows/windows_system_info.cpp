/*
 * Reads facts about the machine and its user: the Windows product name with its bitness, the
 * computer name, and the process user's SID as text. Each returns an empty string when a Windows
 * call fails.
 */
#include "platform/windows/windows_system_info.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <vector>

#include "util/windows/wide_text.h"

namespace tarvo {

std::string WindowsSystemInfo::OsProductName() {
  wchar_t name[256] = {};
  // RegGetValueW takes the buffer size in bytes: 256 wchar_t gives 512.
  DWORD size = sizeof name;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                   L"ProductName", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS)
    return {};
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  // The native architecture is the machine's, even for a 32-bit process under WOW64, so the suffix
  // tells the system's bitness, not the process's.
  const bool wide = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                    system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ||
                    system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
  return Utf8OfWide(name) + (wide ? " (64)" : " (32)");
}

std::string WindowsSystemInfo::ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Given in characters with the terminator; on success it becomes the count copied without it,
  // which bounds the view below.
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &length)) return {};
  return Utf8OfWide(std::wstring_view(name, length));
}

std::string WindowsSystemInfo::UserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This call only learns the needed size and fails by design; a zero size skips the second call.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::string text;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      text = Utf8OfWide(sid);
      // ConvertSidToStringSidW allocates the text with LocalAlloc, so LocalFree releases it.
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return text;
}

}  // namespace tarvo
