#include "pages/web_engine_sandbox.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace tarvo::pages {

void ChooseWebEngineSandbox(uid_t effectiveUser) {
  if (effectiveUser != 0) {
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
      std::string kept;
      std::istringstream words(flags);
      for (std::string word; words >> word;)
        if (word != "--no-sandbox") kept += (kept.empty() ? "" : " ") + word;
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.c_str(), 1);
    }
    return;
  }
  if (std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) return;
  std::cerr << "tarvo-pages: running as root, so the pages run without the browser sandbox\n";
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

}  // namespace tarvo::pages
