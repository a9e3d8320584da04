/*
 * Keeps named secrets by encrypting them with CryptProtectData for the current Windows user and
 * writing the result as a binary value under kProtectedSecretsKey in the per-user settings. Load
 * reads the value back and decrypts it, and Remove deletes it.
 */
#include "platform/windows/dpapi_secret_store.h"

// dpapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

namespace tarvo {

namespace {

// The bytes of a DPAPI blob, freed by LocalFree.
std::string TakeBlob(DATA_BLOB& blob) {
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  // The system-allocated output is wiped before it is freed; for Load it holds the plaintext.
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return bytes;
}

DATA_BLOB BlobOf(const std::string& bytes) {
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

bool DpapiSecretStore::Store(const std::string& name, const std::string& secret) {
  DATA_BLOB in = BlobOf(secret), out{};
  // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt.
  if (!CryptProtectData(&in, L"tarvovpnclient", nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  const std::string protectedBytes = TakeBlob(out);
  try {
    if (!settings_.CreateKey(SettingsRoot::CurrentUser, kProtectedSecretsKey)) return false;
    settings_.Write(SettingsRoot::CurrentUser, kProtectedSecretsKey, name,
                    SettingValue::Binary(protectedBytes));
  } catch (const SettingsStoreError&) {
    return false;
  }
  return true;
}

std::optional<std::string> DpapiSecretStore::Load(const std::string& name) {
  std::optional<SettingValue> stored =
      settings_.Read(SettingsRoot::CurrentUser, kProtectedSecretsKey, name);
  // A value of any other kind is treated as absent rather than decrypted.
  if (!stored || stored->kind != SettingValue::Kind::Binary) return std::nullopt;
  DATA_BLOB in = BlobOf(stored->text), out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return TakeBlob(out);
}

void DpapiSecretStore::Remove(const std::string& name) {
  settings_.DeleteValue(SettingsRoot::CurrentUser, kProtectedSecretsKey, name);
}

}  // namespace tarvo
