/*
 * Reads and writes the ProhibitIpSec value through the per-machine settings root. The read and
 * write calls act on the key that OpenRasManParameters left open in registry_.
 * WriteProhibitIPSecCreatingKey uses a Registry of its own and needs no open key.
 */
#include "platform/l2tp_system.h"

namespace tarvo {

bool StoreBackedL2tpSystem::OpenRasManParameters() {
  // Any earlier key is closed first, so a failed open leaves no key open.
  registry_.CloseKey();
  if (!RasManAvailable()) return false;
  return registry_.OpenKey(kRasManParametersKey, false);
}

std::optional<int32_t> StoreBackedL2tpSystem::ReadProhibitIpSec() {
  registry_.SelectValue(kProhibitIpSecValue);
  return registry_.ReadInteger();
}

void StoreBackedL2tpSystem::WriteProhibitIpSec(int32_t value) {
  registry_.SelectValue(kProhibitIpSecValue);
  registry_.WriteInteger(value);
}

void StoreBackedL2tpSystem::WriteProhibitIPSecCreatingKey(int32_t value) {
  Registry registry(store_, SettingsRoot::LocalMachine);
  // The second argument lets the key be created.
  if (!registry.OpenKey(kRasManParametersKeyToCreate, true))
    throw RegistryError(std::string("Failed to create key ") + kRasManParametersKeyToCreate);
  registry.SelectValue(kProhibitIPSecValueToWrite);
  registry.WriteInteger(value);
}

}  // namespace tarvo
