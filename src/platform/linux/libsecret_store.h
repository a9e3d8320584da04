#pragma once
#include <string>

#include "platform/secret_store.h"

namespace tarvo {

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, filed
// under the schema "org.tarvo.vpnclient" with the attribute "name".
class LibsecretStore : public SecretStore {
 public:
  bool Available() override;
  bool Store(const std::string& name, const std::string& secret) override;
  std::optional<std::string> Load(const std::string& name) override;
  void Remove(const std::string& name) override;
};

}  // namespace tarvo
