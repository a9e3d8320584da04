#pragma once
// Secrets protected by DPAPI (CryptProtectData, bound to the Windows user) and kept as binary
// values under one key of the per-user settings; only that user can read them back.
#include <string>

#include "platform/secret_store.h"
#include "platform/settings_store.h"

namespace tarvo {

inline constexpr char kProtectedSecretsKey[] = "\\SOFTWARE\\tarvovpnclient\\secrets";

class DpapiSecretStore : public SecretStore {
 public:
  explicit DpapiSecretStore(SettingsStore& settings) : settings_(settings) {}

  bool Available() override { return true; }
  bool Store(const std::string& name, const std::string& secret) override;
  std::optional<std::string> Load(const std::string& name) override;
  void Remove(const std::string& name) override;

 private:
  SettingsStore& settings_;
};

}  // namespace tarvo
