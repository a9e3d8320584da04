/*
 * Removes the two switches that turn the web engine's sandbox off from a process environment.
 */
#include "pages/sandbox_switches.h"

#include <sstream>

namespace tarvo::pages {

std::string WithoutNoSandbox(std::string_view flags) {
  std::string kept;
  std::istringstream words{std::string(flags)};
  // Splitting on any whitespace and rejoining with single blanks collapses runs: "a
  // --no-sandbox\tb" becomes "a b".
  for (std::string word; words >> word;)
    if (word != "--no-sandbox") kept += (kept.empty() ? "" : " ") + word;
  return kept;
}

void RemoveSandboxSwitches(QProcessEnvironment& environment) {
  environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
  const QString flags = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
  // Only a variable that is present is rewritten, so an absent one is not set to an empty value.
  if (environment.contains(flags))
    environment.insert(flags, QString::fromStdString(
                                  WithoutNoSandbox(environment.value(flags).toStdString())));
}

}  // namespace tarvo::pages
