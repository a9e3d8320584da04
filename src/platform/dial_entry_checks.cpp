/*
 * Checks entry names, control-free text, VPN entry properties and credentials. Each check returns
 * kErrorInvalidParameter at the first field that fails and kRasSuccess otherwise.
 */
#include "platform/dial_entry_checks.h"

#include "util/text.h"

namespace tarvo {

namespace {

constexpr std::size_t kMaxEntryNameDigits = 32;
constexpr std::size_t kMaxDeviceNameBytes = 256;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Empty text does not count as all digits, so IsEntryName refuses "" as well as "12a".
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

}  // namespace

bool IsEntryName(std::string_view name) {
  return AllDigits(name) && name.size() <= kMaxEntryNameDigits;
}

bool IsPlainText(std::string_view text, std::size_t maxBytes) {
  if (text.size() > maxBytes) return false;
  // Bytes below 0x20 and DEL (0x7f) count as control characters. Bytes from 0x80 up, such as UTF-8
  // multibyte text, pass.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

int CheckEntryProperties(const EntryProperties& e) {
  const std::string& server = e.LocalPhoneNumber;
  // The server is kept in the LocalPhoneNumber field and must pass as either a dotted IPv4 address
  // or a host name.
  if (!IsDottedIpv4(server) && !IsHostName(server)) return kErrorInvalidParameter;
  if (!EqualsIgnoreCase(e.DeviceType, "vpn")) return kErrorInvalidParameter;
  if (!IsPlainText(e.DeviceName, kMaxDeviceNameBytes)) return kErrorInvalidParameter;
  // Any value between the named bounds, both bounds included, is accepted.
  if (e.VpnStrategy < kVpnDefault || e.VpnStrategy > kVpnL2tpFirst) return kErrorInvalidParameter;
  if (e.EncryptionType < kEncryptNone || e.EncryptionType > kEncryptOptional)
    return kErrorInvalidParameter;
  return kRasSuccess;
}

int CheckCredentials(const std::string& userName, const std::string& password) {
  if (!IsPlainText(userName, kMaxCredentialBytes) || !IsPlainText(password, kMaxCredentialBytes))
    return kErrorInvalidParameter;
  return kRasSuccess;
}

}  // namespace tarvo
