#pragma once
#include <sys/types.h>

namespace tarvo::pages {

// The web engine's sandbox refuses to run as root: for root it is turned off
// (QTWEBENGINE_DISABLE_SANDBOX), and the program says so. Run by any other user the pages
// always keep it, whatever the environment asked (the variable goes, and so does --no-sandbox
// among QTWEBENGINE_CHROMIUM_FLAGS).
void ChooseWebEngineSandbox(uid_t effectiveUser);

}  // namespace tarvo::pages
