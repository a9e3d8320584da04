#pragma once
// The operator's settings kept in the database: the fields of the bootstrap reply, the
// registration switch, the free-test time of new accounts and the stale time of live links.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database_pool.h"

namespace tarvo::service {

namespace setting {
inline constexpr const char* kServiceHost = "service-host";  // "" = the address a request came to
inline constexpr const char* kBypassAddress =
    "bypass-address";  // "" = the address a request came to
inline constexpr const char* kUpdateVersion = "update-version";  // "20.0" announces a newer client
inline constexpr const char* kUpdateMode = "update-mode";        // "3" forces the update
inline constexpr const char* kGameRoutes = "game-routes";        // "2" per-game routing offered
inline constexpr const char* kDownloadUrl = "download-url";      // "" = the service's download page
inline constexpr const char* kIpChange = "ip-change";            // "2" IP change settings shown
inline constexpr const char* kRegistration = "registration";     // "open" or "closed"
inline constexpr const char* kTrialHours = "trial-hours";        // free test time of new accounts
inline constexpr const char* kStaleSeconds = "stale-seconds";    // live links forgotten after
}  // namespace setting

struct SettingInfo {
  const char* key;
  const char* defaultValue;
  const char* help;
};

class OperatorSettings {
 public:
  explicit OperatorSettings(DatabasePool& pool) : pool_(pool) {}

  static const std::vector<SettingInfo>& Known();

  // The stored value, or the default.
  std::string Get(std::string_view key);
  int64_t GetNumber(std::string_view key);
  // Checks and stores `value` ("on"/"off" are accepted for the switches); raises StoreError
  // naming the key and the expected form.
  void Set(std::string_view key, std::string_view value);

 private:
  DatabasePool& pool_;
};

}  // namespace tarvo::service
