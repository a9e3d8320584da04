#pragma once
// Secrets of the current user (the remembered password), kept by the desktop's secret service.
#include <optional>
#include <string>

namespace tarvo {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Whether secrets can be kept at all (a secret service answers).
  virtual bool Available() = 0;
  virtual bool Store(const std::string& name, const std::string& secret) = 0;
  virtual std::optional<std::string> Load(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
};

}  // namespace tarvo
