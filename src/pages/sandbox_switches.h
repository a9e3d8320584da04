#pragma once
// The switches that turn the web engine's sandbox off: QTWEBENGINE_DISABLE_SANDBOX, and
// --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS. The pages program alone decides on its sandbox
// (on for every user but root), so the client starts it without them.
#include <QProcessEnvironment>
#include <string>
#include <string_view>

namespace tarvo::pages {

// `flags` without the word --no-sandbox, the other words kept in their order.
std::string WithoutNoSandbox(std::string_view flags);

// Both switches gone from `environment`.
void RemoveSandboxSwitches(QProcessEnvironment& environment);

}  // namespace tarvo::pages
