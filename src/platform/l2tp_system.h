#pragma once
// What a mode-two (L2TP) dial needs of the machine before the first dial: the RAS manager's
// "ProhibitIpSec" value, which says that L2TP may run without IPsec, and the L2TP service
// itself. The value is kept in the per-machine settings store under the key and value names
// below; on Linux the "service" is the L2TP daemon.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/settings_store.h"

namespace tarvo {

// The key as the readiness check opens it (never creating it) and as the preparation writes it
// (creating it when missing); both name the same key, and the value names differ in case only.
inline constexpr const char* kRasManParametersKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\";
inline constexpr const char* kRasManParametersKeyToCreate =
    "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters";
inline constexpr const char* kProhibitIpSecValue = "ProhibitIpSec";
inline constexpr const char* kProhibitIPSecValueToWrite = "ProhibitIPSec";

enum class L2tpDaemonStart {
  AlreadyRunning,  // nothing to restart
  Started,         // started now
  Failed,          // not installed, or it did not come up
};

class L2tpSystem {
 public:
  virtual ~L2tpSystem() = default;

  // Opens the RAS manager's parameters key without creating it; false when it cannot be opened,
  // that is when this machine cannot dial L2TP.
  virtual bool OpenRasManParameters() = 0;
  // "ProhibitIpSec" under the open key: empty when missing or no key is open; raises
  // RegistryError when the value is not a 32-bit integer.
  virtual std::optional<int32_t> ReadProhibitIpSec() = 0;
  // Writes "ProhibitIpSec" under the open key; raises RegistryError when that fails.
  virtual void WriteProhibitIpSec(int32_t value) = 0;
  virtual void CloseRasManParameters() = 0;

  // Writes "ProhibitIPSec" under the parameters key, creating the key when missing.
  virtual void WriteProhibitIPSecCreatingKey(int32_t value) = 0;

  // Makes sure the L2TP service runs.
  virtual L2tpDaemonStart EnsureL2tpDaemonRunning() = 0;
};

// The value operations over a settings store's per-machine root; the backends add when the key
// can be opened and how the daemon is run.
class StoreBackedL2tpSystem : public L2tpSystem {
 public:
  explicit StoreBackedL2tpSystem(SettingsStore& store)
      : store_(store), registry_(store, SettingsRoot::LocalMachine) {}

  bool OpenRasManParameters() override;
  std::optional<int32_t> ReadProhibitIpSec() override;
  void WriteProhibitIpSec(int32_t value) override;
  void CloseRasManParameters() override { registry_.CloseKey(); }
  void WriteProhibitIPSecCreatingKey(int32_t value) override;

 protected:
  // Whether the key may be opened now; a backend may create it here when the machine can dial
  // L2TP, as installing the RAS manager does.
  virtual bool RasManAvailable() = 0;
  SettingsStore& Store() { return store_; }

 private:
  SettingsStore& store_;
  Registry registry_;
};

}  // namespace tarvo
