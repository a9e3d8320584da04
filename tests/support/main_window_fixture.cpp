/*
 * Builds the main window tests' world and writes line lists whose "{address}" placeholders are
 * scrambled with the deployment's scheme.
 */
#include "support/main_window_fixture.h"

#include "lines/stored_selection.h"
#include "support/temp_dir.h"
#include "util/scramble.h"

namespace tarvo::testing {

std::string WithScrambledAddresses(std::string text, const ScrambleScheme& scheme) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t open = text.find('{', pos);
    std::size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    out += ScrambleAddress(text.substr(open + 1, close - open - 1), scheme);
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

MainWindowWorld::MainWindowWorld() {
  app.deployment = LoadDeployment(SourcePath("config/deploy.example.ini"));
  app.platform.scheduler = &scheduler;
  app.platform.settings = &settings;
  app.platform.http = &http;
}

void MainWindowWorld::StoreSelection(const std::string& name, const std::string& value) {
  std::string key = NormalizeKeyPath(stored_selection::kKey);
  settings.CreateKey(SettingsRoot::LocalMachine, key);
  settings.Write(SettingsRoot::LocalMachine, key, name, SettingValue::String(value));
}

// Uses the same scheme as Scrambled, so a test can compare what it sees against
// Scrambled(address).
void MainWindowWorld::SetLineList(const std::string& text) {
  app.session.catalogue.lineList =
      IniDocument::Parse(WithScrambledAddresses(text, app.deployment.scramble));
}

std::string MainWindowWorld::Scrambled(const std::string& address) const {
  return ScrambleAddress(address, app.deployment.scramble);
}

}  // namespace tarvo::testing
