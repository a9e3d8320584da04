#pragma once
// Stored preferences: a tree of keys holding typed values under two roots, the per-user one
// and the per-machine one. Key paths use "\" between names and ignore letter case; value names
// ignore letter case too.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo {

enum class SettingsRoot { CurrentUser, LocalMachine };

struct SettingValue {
  enum class Kind { String, Integer, Binary };
  Kind kind = Kind::String;
  std::string text;    // String: the text; Binary: the bytes
  int32_t number = 0;  // Integer

  static SettingValue String(std::string text) { return {Kind::String, std::move(text), 0}; }
  static SettingValue Integer(int32_t number) { return {Kind::Integer, {}, number}; }
  static SettingValue Binary(std::string bytes) { return {Kind::Binary, std::move(bytes), 0}; }
  bool operator==(const SettingValue&) const = default;
};

// Raised when the store cannot be written (disk full, no rights).
class SettingsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual bool KeyExists(SettingsRoot root, const std::string& key) = 0;
  // Creates the key and its parents; false when that is not possible.
  virtual bool CreateKey(SettingsRoot root, const std::string& key) = 0;
  virtual std::optional<SettingValue> Read(SettingsRoot root, const std::string& key,
                                           const std::string& name) = 0;
  // The key must exist. Durable when it returns; raises SettingsStoreError on failure.
  virtual void Write(SettingsRoot root, const std::string& key, const std::string& name,
                     const SettingValue& value) = 0;
  virtual void DeleteValue(SettingsRoot root, const std::string& key, const std::string& name) = 0;
  virtual std::vector<std::string> ValueNames(SettingsRoot root, const std::string& key) = 0;
};

// "\SOFTWARE\x\" and "software\x" name the same key: surrounding backslashes are dropped.
std::string NormalizeKeyPath(const std::string& key);

}  // namespace tarvo
