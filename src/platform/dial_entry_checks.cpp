#include "platform/dial_entry_checks.h"

#include <vector>

namespace tarvo {

namespace {

constexpr std::size_t kMaxEntryNameDigits = 32;
constexpr std::size_t kMaxHostNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxDeviceNameBytes = 256;
constexpr int kMaxOctet = 255;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

std::vector<std::string_view> SplitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

bool IsEntryName(std::string_view name) {
  return AllDigits(name) && name.size() <= kMaxEntryNameDigits;
}

bool IsDottedIpv4(std::string_view text) {
  auto parts = SplitDots(text);
  if (parts.size() != 4) return false;
  for (auto part : parts) {
    if (!AllDigits(part) || part.size() > 3) return false;
    if (part.size() > 1 && part.front() == '0') return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    if (value > kMaxOctet) return false;
  }
  return true;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > kMaxHostNameLength) return false;
  auto labels = SplitDots(text);
  for (auto label : labels) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-') return false;
  }
  return !AllDigits(labels.back());
}

bool IsPlainText(std::string_view text, std::size_t maxBytes) {
  if (text.size() > maxBytes) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

int CheckEntryProperties(const EntryProperties& e) {
  const std::string& server = e.LocalPhoneNumber;
  if (!IsDottedIpv4(server) && !IsHostName(server)) return kErrorInvalidParameter;
  if (!EqualsIgnoringCase(e.DeviceType, "vpn")) return kErrorInvalidParameter;
  if (!IsPlainText(e.DeviceName, kMaxDeviceNameBytes)) return kErrorInvalidParameter;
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
