/*
 * Keeps secrets in a mutex-guarded map. When built unavailable, Store fails and Load finds
 * nothing, while Remove still erases.
 */
#include "platform/sim/memory_secret_store.h"

namespace tarvo {

bool MemorySecretStore::Store(const std::string& name, const std::string& secret) {
  if (!available_) return false;
  std::lock_guard lock(mutex_);
  // Overwrites any earlier secret of the same name.
  secrets_[name] = secret;
  return true;
}

std::optional<std::string> MemorySecretStore::Load(const std::string& name) {
  if (!available_) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = secrets_.find(name);
  if (found == secrets_.end()) return std::nullopt;
  return found->second;
}

void MemorySecretStore::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  secrets_.erase(name);
}

}  // namespace tarvo
