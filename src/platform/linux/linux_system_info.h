#pragma once
#include <filesystem>

#include "platform/system_info.h"

namespace tarvo {

// The product name is PRETTY_NAME of os-release; 64 bits is the kernel's machine name; the
// computer name is the host name cut to 15 characters; the user SID is the Unix-user form
// "S-1-22-1-<uid>".
class LinuxSystemInfo : public SystemInfo {
 public:
  static constexpr std::size_t kComputerNameLength = 15;

  explicit LinuxSystemInfo(std::filesystem::path osRelease = "/etc/os-release")
      : osRelease_(std::move(osRelease)) {}
  std::string OsProductName() override;
  std::string ComputerName() override;
  std::string UserSidText() override;

  // PRETTY_NAME of os-release text (quotes and escapes removed); empty when absent.
  static std::string PrettyName(const std::string& osReleaseText);
  // Whether a kernel machine name (uname -m) is a 64-bit architecture.
  static bool Is64BitMachine(const std::string& machine);
  // "<name> (64)" or "<name> (32)".
  static std::string ProductNameWithWidth(const std::string& name, bool is64);

 private:
  std::filesystem::path osRelease_;
};

}  // namespace tarvo
