#pragma once
#include "platform/system_info.h"

namespace tarvo {

// Fixed identity values, for tests and the demo.
class FixedSystemInfo : public SystemInfo {
 public:
  std::string osProductName = "Debian GNU/Linux 12 (bookworm) (64)";
  std::string computerName = "TARVO-DEMO";
  std::string userSidText = "S-1-22-1-1000";

  std::string OsProductName() override { return osProductName; }
  std::string ComputerName() override { return computerName; }
  std::string UserSidText() override { return userSidText; }
};

}  // namespace tarvo
