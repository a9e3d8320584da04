/*
 * Validates operator settings, stores them in the database's settings table and reads them back,
 * with a built-in default for each key. Known() is the single list of accepted keys with their
 * defaults and help texts. Find looks a key up in that list, so Get and Set refuse any unlisted
 * key before they touch the database. Set passes the value through Normalize, which checks its
 * shape for that key and maps switch synonyms to one stored form, then writes it. Get returns the
 * stored row or the default, and GetNumber parses that text.
 */
#include "operator_settings.h"

#include <regex>

#include "protocol/deployment.h"
#include "store_error.h"
#include "util/text.h"
#include "validation.h"

namespace tarvo::service {

namespace {

// Searches Known() in order. The returned pointer stays valid because that vector is a
// function-local static.
const SettingInfo* Find(std::string_view key) {
  for (const SettingInfo& info : OperatorSettings::Known())
    if (key == info.key) return &info;
  return nullptr;
}

// Besides the bounds, the text must equal its own trimmed form, so padded text such as " 5" is
// refused whatever ParseInt32 makes of it.
bool InRange(std::string_view text, int low, int high) {
  std::optional<int32_t> n = ParseInt32(text);
  return n && *n >= low && *n <= high && Trim(text) == text;
}

// The stored form of `value`, or empty when it is not acceptable for `key`.
std::optional<std::string> Normalize(std::string_view key, std::string_view value) {
  using namespace setting;
  // Static, so each pattern is compiled once. regex_match must cover the whole value, so a version
  // is 1 to 16 letters, digits or dots.
  static const std::regex kVersionText("[A-Za-z0-9.]{1,16}");
  // After the scheme, 1 to 500 printable ASCII characters other than space.
  static const std::regex kUrl("https?://[!-~]{1,500}");
  auto matches = [&](const std::regex& shape) {
    return std::regex_match(value.begin(), value.end(), shape);
  };
  if (key == kServiceHost) {
    if (value.empty() || IsHostAndPort(std::string(value))) return std::string(value);
  } else if (key == kBypassAddress) {
    if (value.empty() || IsDottedIPv4(value)) return std::string(value);
  } else if (key == kUpdateVersion) {
    if (matches(kVersionText)) return std::string(value);
  } else if (key == kUpdateMode) {
    if (InRange(value, 0, 99)) return std::string(value);
  } else if (key == kGameRoutes || key == kIpChange) {
    // The switches store "2" for on and "1" for off, so "on" and "2" both end up stored as "2".
    if (value == "on" || value == "2") return std::string("2");
    if (value == "off" || value == "1") return std::string("1");
  } else if (key == kDownloadUrl) {
    // '|', '(' and ')' are refused because Bootstrap joins its fields with '|' and wraps the
    // download address in parentheses, so these characters would change the reply's layout.
    if (value.empty() || (matches(kUrl) && value.find_first_of("|()") == std::string_view::npos))
      return std::string(value);
  } else if (key == kRegistration) {
    if (value == "open" || value == "on") return std::string("open");
    if (value == "closed" || value == "off") return std::string("closed");
  } else if (key == kTrialHours) {
    // 24 * 366 = 8784 hours, the length of a leap year.
    if (InRange(value, 0, 24 * 366)) return std::string(value);
  } else if (key == kStaleSeconds) {
    if (InRange(value, 60, 86400)) return std::string(value);
  }
  // An unlisted key also ends here, though Set has already refused it through Find.
  return std::nullopt;
}

}  // namespace

const std::vector<SettingInfo>& OperatorSettings::Known() {
  using namespace setting;
  static const std::vector<SettingInfo> known = {
      {kServiceHost, "",
       "host:port the bootstrap names as the service; empty: the address the request came to"},
      {kBypassAddress, "",
       "IPv4 address clients keep outside the tunnel; empty: the address the request came to"},
      {kUpdateVersion, "19.9", "version marker; 20.0 tells clients that a newer version exists"},
      {kUpdateMode, "1", "update mode; 3 forces the update"},
      {kGameRoutes, "2", "per-game routing offered: on (2) or off (1)"},
      {kDownloadUrl, "", "http(s) address of the newer client; empty: the service's download page"},
      {kIpChange, "2", "IP change settings shown to clients: on (2) or off (1)"},
      {kRegistration, "open", "self-registration: open or closed"},
      {kTrialHours, "24", "free test time of a newly registered account, in hours (0-8784)"},
      {kStaleSeconds, "660",
       "a live link not reported for this many seconds is forgotten (60-86400)"},
  };
  return known;
}

// An unknown key throws rather than reading as empty. A key with no row yields its default from
// Known(), so a fresh database reports every default.
std::string OperatorSettings::Get(std::string_view key) {
  const SettingInfo* info = Find(key);
  if (!info) throw StoreError("unknown setting " + std::string(key));
  auto db = pool_.Acquire();
  Statement select = db->Prepare("SELECT value FROM settings WHERE key = ?1");
  select.Bind(1, key);
  return select.Step() ? select.Text(0) : std::string(info->defaultValue);
}

// Returns 0 when the text does not parse as a 32-bit integer, for example "open" read from the
// registration key.
int64_t OperatorSettings::GetNumber(std::string_view key) {
  return ParseInt32(Get(key)).value_or(0);
}

void OperatorSettings::Set(std::string_view key, std::string_view value) {
  if (!Find(key)) throw StoreError("unknown setting " + std::string(key));
  std::optional<std::string> normalized = Normalize(key, value);
  if (!normalized)
    throw StoreError("setting " + std::string(key) + ": not acceptable: " + std::string(value));
  auto db = pool_.Acquire();
  // The key is the table's primary key, so the conflict clause replaces an earlier value and keeps
  // one row per key.
  Statement upsert = db->Prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
      "excluded.value");
  upsert.BindAll(key, *normalized).Run();
}

}  // namespace tarvo::service
