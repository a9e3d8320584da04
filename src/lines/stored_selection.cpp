/*
 * Reads stored selections from the per-machine key; OpenSelectionKey must run first, since the
 * read helpers select values on whatever key `registry` has open.
 */
#include "lines/stored_selection.h"

#include "util/text.h"

namespace tarvo {

bool OpenSelectionKey(Registry& registry) {
  registry.SetRoot(SettingsRoot::LocalMachine);
  return registry.OpenKey(stored_selection::kKey, true);
}

std::string ReadStoredText(Registry& registry, const char* name) {
  registry.SelectValue(name);
  return registry.ReadStr();
}

int StoredInteger(const std::string& text, const char* name) {
  std::optional<int32_t> value = ParseInt32(text);
  if (!value) throw StoredValueError("'" + text + "' in " + name + " is not a valid integer value");
  return *value;
}

int ReadStoredIndex(Registry& registry, const char* name, int fallback) {
  std::string text = ReadStoredText(registry, name);
  // A missing value reads as empty, so it also takes the fallback.
  if (text.empty() || text == stored_selection::kNone) return fallback;
  return StoredInteger(text, name);
}

}  // namespace tarvo
