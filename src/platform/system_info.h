#pragma once
// Identity of the machine and of the user running the client, as the service's registration
// records it. No reader raises; what cannot be read is empty text.
#include <string>

namespace tarvo {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // The operating system's product name, one space, then "(64)" on a 64-bit system, else "(32)".
  virtual std::string OsProductName() = 0;
  // The machine's name, at most 15 characters.
  virtual std::string ComputerName() = 0;
  // The security identifier of the user running the client in the "S-1-..." string form.
  virtual std::string UserSidText() = 0;
};

}  // namespace tarvo
