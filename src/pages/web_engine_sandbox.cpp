/*
 * Sets this process's own sandbox variables according to the effective user.
 */
#include "pages/web_engine_sandbox.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "pages/sandbox_switches.h"

namespace tarvo::pages {

void ChooseWebEngineSandbox(uid_t effectiveUser) {
  if (effectiveUser != 0) {
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", WithoutNoSandbox(flags).c_str(), 1);
    return;
  }
  // For root, a variable that is already set is left as it is and nothing is printed. Otherwise a
  // note goes to standard error and the variable is set to "1".
  if (std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) return;
  std::cerr << "tarvo-pages: running as root, so the pages run without the browser sandbox\n";
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

}  // namespace tarvo::pages
