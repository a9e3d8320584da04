/*
 * Each store operation opens the key formed from base_ and the normalized key path under the
 * chosen hive, makes its registry calls, and closes the key when OpenKey goes out of scope. Reads
 * give nothing for a missing key, a missing value or an unhandled type. Writes throw
 * SettingsStoreError on failure and flush the key. Deletes and listings on a missing key do
 * nothing or return empty.
 */
#include "platform/windows/registry_settings_store.h"

#include <windows.h>

#include <cstring>
#include <iterator>

#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

HKEY HiveOf(SettingsRoot root) {
  // Any root other than CurrentUser is the machine hive.
  return root == SettingsRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// An open key, closed when it goes.
class OpenKey {
 public:
  OpenKey(SettingsRoot root, const std::wstring& path, REGSAM access) {
    // A failed open leaves key_ null, which operator bool reports; the destructor closes only a
    // key that opened.
    if (RegOpenKeyExW(HiveOf(root), path.c_str(), 0, access, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  // Not copyable, so each opened key is closed exactly once.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::wstring RegistrySettingsStore::PathOf(const std::string& key) const {
  const std::string normalized = NormalizeKeyPath(key);
  // With a base, an empty normalized path names the base key itself; otherwise the two are joined
  // with a backslash.
  if (base_.empty()) return WideOfUtf8(normalized);
  return WideOfUtf8(normalized.empty() ? base_ : base_ + "\\" + normalized);
}

bool RegistrySettingsStore::KeyExists(SettingsRoot root, const std::string& key) {
  return static_cast<bool>(OpenKey(root, PathOf(key), KEY_READ));
}

bool RegistrySettingsStore::CreateKey(SettingsRoot root, const std::string& key) {
  HKEY created = nullptr;
  // RegCreateKeyExW also succeeds on an existing key, so true means the key is there now; the
  // handle is closed at once.
  if (RegCreateKeyExW(HiveOf(root), PathOf(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(created);
  return true;
}

std::optional<SettingValue> RegistrySettingsStore::Read(SettingsRoot root, const std::string& key,
                                                        const std::string& name) {
  OpenKey open(root, PathOf(key), KEY_READ);
  if (!open) return std::nullopt;
  const std::wstring valueName = WideOfUtf8(name);
  DWORD type = 0, size = 0;
  // The first query asks only for type and size so the buffer can be sized; the second fills it
  // and returns in size the bytes written.
  if (RegQueryValueExW(open.get(), valueName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::string bytes(size, '\0');
  if (RegQueryValueExW(open.get(), valueName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  bytes.resize(size);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // Stored strings may end in any number of zero characters, all dropped here; an odd byte
      // count loses its last byte in the division.
      std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return SettingValue::String(Utf8OfWide(text));
    }
    case REG_DWORD: {
      // A DWORD of any other size reads as missing; the bits are read as signed, so 0xFFFFFFFF
      // reads as -1.
      if (size != sizeof(DWORD)) return std::nullopt;
      DWORD number = 0;
      std::memcpy(&number, bytes.data(), sizeof number);
      return SettingValue::Integer(static_cast<int32_t>(number));
    }
    case REG_BINARY:
      // The bytes are returned as they are, in a std::string.
      return SettingValue::Binary(std::move(bytes));
    default:
      return std::nullopt;
  }
}

void RegistrySettingsStore::Write(SettingsRoot root, const std::string& key,
                                  const std::string& name, const SettingValue& value) {
  OpenKey open(root, PathOf(key), KEY_SET_VALUE);
  if (!open) throw SettingsStoreError("cannot open registry key " + key + " to write " + name);
  const std::wstring valueName = WideOfUtf8(name);
  LSTATUS status = ERROR_SUCCESS;
  switch (value.kind) {
    case SettingValue::Kind::String: {
      const std::wstring text = WideOfUtf8(value.text);
      // The size counts the terminating zero, in bytes: "ab" is 6.
      status = RegSetValueExW(open.get(), valueName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      break;
    }
    case SettingValue::Kind::Integer: {
      // A negative integer is stored as its two's-complement bits, which Read turns back into the
      // same number.
      const DWORD number = static_cast<DWORD>(value.number);
      status = RegSetValueExW(open.get(), valueName.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&number), sizeof number);
      break;
    }
    case SettingValue::Kind::Binary:
      status = RegSetValueExW(open.get(), valueName.c_str(), 0, REG_BINARY,
                              reinterpret_cast<const BYTE*>(value.text.data()),
                              static_cast<DWORD>(value.text.size()));
      break;
  }
  // The flush runs only after a successful set; either failure throws.
  if (status != ERROR_SUCCESS || RegFlushKey(open.get()) != ERROR_SUCCESS)
    throw SettingsStoreError("cannot write " + name + " in registry key " + key);
}

void RegistrySettingsStore::DeleteValue(SettingsRoot root, const std::string& key,
                                        const std::string& name) {
  OpenKey open(root, PathOf(key), KEY_SET_VALUE);
  // A missing key or value is ignored, and the delete's result is not checked.
  if (open) RegDeleteValueW(open.get(), WideOfUtf8(name).c_str());
}

std::vector<std::string> RegistrySettingsStore::ValueNames(SettingsRoot root,
                                                           const std::string& key) {
  std::vector<std::string> names;
  OpenKey open(root, PathOf(key), KEY_READ);
  if (!open) return names;
  // Enumeration stops at the first failing call, ERROR_NO_MORE_ITEMS at the end included.
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    // length is reset each round because RegEnumValueW replaces it with the name's length, without
    // its zero.
    DWORD length = static_cast<DWORD>(std::size(name));
    if (RegEnumValueW(open.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(Utf8OfWide(std::wstring_view(name, length)));
  }
  return names;
}

}  // namespace tarvo
