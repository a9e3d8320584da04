#pragma once
// The machine's and the user's identity from Windows itself: the product name in the registry
// (HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion), GetComputerNameW and the
// process token's user SID.
#include "platform/system_info.h"

namespace tarvo {

class WindowsSystemInfo : public SystemInfo {
 public:
  std::string OsProductName() override;
  std::string ComputerName() override;
  std::string UserSidText() override;
};

}  // namespace tarvo
