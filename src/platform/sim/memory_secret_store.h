#pragma once
#include <map>
#include <mutex>

#include "platform/secret_store.h"

namespace tarvo {

// Secrets in memory; `available` false behaves like a desktop with no secret service.
class MemorySecretStore : public SecretStore {
 public:
  explicit MemorySecretStore(bool available = true) : available_(available) {}
  bool Available() override { return available_; }
  bool Store(const std::string& name, const std::string& secret) override;
  std::optional<std::string> Load(const std::string& name) override;
  void Remove(const std::string& name) override;

 private:
  bool available_;
  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
};

}  // namespace tarvo
