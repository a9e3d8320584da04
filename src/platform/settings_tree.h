#pragma once
// An in-memory tree of settings keys and values with a text form, shared by the in-memory and
// the file-backed stores. Key paths and value names compare without letter case.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace tarvo {

class SettingsTree {
 public:
  bool KeyExists(const std::string& key) const;
  void CreateKey(const std::string& key);
  std::optional<SettingValue> Read(const std::string& key, const std::string& name) const;
  void Write(const std::string& key, const std::string& name, const SettingValue& value);
  bool DeleteValue(const std::string& key, const std::string& name);
  std::vector<std::string> ValueNames(const std::string& key) const;

  // Text form: "[key path]" lines, then "name=sz:text", "name=dword:n" or "name=hex:bytes".
  std::string Serialize() const;
  // Lines that do not parse are skipped; the rest is kept.
  static SettingsTree Parse(std::string_view text);

 private:
  struct Value {
    std::string name;
    SettingValue value;
  };
  struct Key {
    std::string path;  // as first created
    std::vector<Value> values;
  };
  static std::string Fold(std::string_view text);
  Key* Find(const std::string& key);
  const Key* Find(const std::string& key) const;

  std::map<std::string, Key> keys_;  // by folded normalized path
};

}  // namespace tarvo
