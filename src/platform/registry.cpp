/*
 * Keeps one open key, as its normalized path, and reads or writes the selected value name through
 * the settings store. Reads give nothing for a missing value or with no key open, but raise
 * RegistryError when the stored kind differs. Writes raise RegistryError with no key open and pass
 * on store failures as RegistryError naming the value. SetRoot and OpenKey both close any open key
 * first.
 */
#include "platform/registry.h"

namespace tarvo {

void Registry::SetRoot(SettingsRoot root) {
  open_.reset();
  root_ = root;
}

bool Registry::OpenKey(const std::string& path, bool create) {
  open_.reset();
  key_ = path;
  // key_ keeps the path as asked for. NormalizeKeyPath then drops any further surrounding
  // backslashes, so "\A\B\" opens "A\B".
  std::string wanted = (!path.empty() && path.front() == '\\') ? path.substr(1) : path;
  std::string normalized = NormalizeKeyPath(wanted);
  bool exists = store_.KeyExists(root_, normalized);
  // Creation is tried only for a missing key. When it fails, open_ stays empty and false is
  // returned.
  if (!exists && create) exists = store_.CreateKey(root_, normalized);
  if (exists) open_ = normalized;
  return exists;
}

bool Registry::ValueExists(const std::string& name) {
  return open_ && store_.Read(root_, *open_, name).has_value();
}

std::optional<SettingValue> Registry::ReadSelected() {
  if (!open_) return std::nullopt;
  return store_.Read(root_, *open_, name_);
}

std::string Registry::ReadStr() {
  auto value = ReadSelected();
  if (!value) return {};
  if (value->kind != SettingValue::Kind::String)
    throw RegistryError("Invalid data type for '" + name_ + "'");
  return value->text;
}

bool Registry::ReadBool() {
  // Going through ReadInteger means a string or binary value raises RegistryError instead of
  // reading as false.
  auto number = ReadInteger();
  return number.value_or(0) != 0;
}

std::optional<int32_t> Registry::ReadInteger() {
  auto value = ReadSelected();
  if (!value) return std::nullopt;
  if (value->kind != SettingValue::Kind::Integer)
    throw RegistryError("Invalid data type for '" + name_ + "'");
  return value->number;
}

std::optional<std::string> Registry::ReadBinary() {
  auto value = ReadSelected();
  if (!value) return std::nullopt;
  if (value->kind != SettingValue::Kind::Binary)
    throw RegistryError("Invalid data type for '" + name_ + "'");
  return value->text;
}

void Registry::Write(const SettingValue& value) {
  if (!open_) throw RegistryError("Failed to set data for '" + name_ + "': no key open");
  try {
    store_.Write(root_, *open_, name_, value);
  } catch (const SettingsStoreError& e) {
    throw RegistryError(std::string("Failed to set data for '") + name_ + "': " + e.what());
  }
}

void Registry::WriteStr(const std::string& text) {
  Write(SettingValue::String(text));
}
void Registry::WriteBool(bool value) {
  Write(SettingValue::Integer(value ? 1 : 0));
}
void Registry::WriteInteger(int32_t value) {
  Write(SettingValue::Integer(value));
}
void Registry::WriteBinary(const std::string& bytes) {
  Write(SettingValue::Binary(bytes));
}

// With no key open this does nothing and raises nothing, unlike Write.
void Registry::DeleteValue() {
  if (open_) store_.DeleteValue(root_, *open_, name_);
}

}  // namespace tarvo
