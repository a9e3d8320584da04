/*
 * Checks the shape of incoming text before it is stored. The public predicates combine length
 * limits, UTF-8 validity, control-character and forbidden-character tests. For addresses they use
 * a strict dotted-quad parser, which the netmask check reuses.
 */
#include "validation.h"

#include <regex>

#include "util/text.h"

namespace tarvo::service {

namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsValidUtf8(std::string_view text) {
  // Text counts as valid when SanitizeUtf8 returns it unchanged.
  return SanitizeUtf8(text) == text;
}

bool HasControl(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t start = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    std::size_t length = i - start;
    // Each part needs 1-3 digits and no leading zero, so "01" and "1234" fail while "0" passes;
    // the length cap also keeps stoi from overflowing.
    if (length == 0 || length > 3 || (length > 1 && text[start] == '0')) return std::nullopt;
    int part = std::stoi(std::string(text.substr(start, length)));
    if (part > 255) return std::nullopt;
    value = (value << 8) | static_cast<uint32_t>(part);
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool IsAccountName(std::string_view text) {
  return !text.empty() && text.size() <= kMaxAccountNameLength && IsAsciiAlnum(text);
}

bool IsAcceptablePassword(std::string_view text) {
  return text.size() >= kMinPasswordLength && text.size() <= kMaxPasswordLength &&
         IsValidUtf8(text) && !HasControl(text);
}

bool IsDottedIPv4(std::string_view text) {
  return ParseIPv4(text).has_value();
}

bool IsNetmask(std::string_view text) {
  std::optional<uint32_t> mask = ParseIPv4(text);
  if (!mask) return false;
  uint32_t inverted = ~*mask;
  return (inverted & (inverted + 1)) == 0;  // ones then zeros
}

bool IsServerAddress(std::string_view text) {
  static const std::regex kHostName("[A-Za-z0-9][A-Za-z0-9.-]{0,252}");
  return IsDottedIPv4(text) || std::regex_match(text.begin(), text.end(), kHostName);
}

bool IsCatalogueName(std::string_view text, bool key) {
  if (text.empty() || Utf16Length(text) > 64 || !IsValidUtf8(text) || HasControl(text))
    return false;
  if (Trim(text) != text || text.front() == '[' || text.front() == ';') return false;
  return !key || text.find('=') == std::string_view::npos;
}

bool IsRouteSetName(std::string_view text) {
  static const std::regex kName("[A-Za-z0-9_.-]{1,32}");
  return std::regex_match(text.begin(), text.end(), kName);
}

bool IsGameLinkText(std::string_view text) {
  if (text.empty() || Utf16Length(text) > 32 || !IsValidUtf8(text) || HasControl(text))
    return false;
  return text.find_first_of(" #=\",'&<>%") == std::string_view::npos &&
         text.find("\u3000") == std::string_view::npos;  // the ideographic blank
}

bool IsLineMark(std::string_view text) {
  // Empty text skips the loop, so an empty mark is accepted.
  if (text.size() > 3) return false;
  for (char c : text)
    if (!IsAsciiDigit(c)) return false;
  return true;
}

bool IsPrintableToken(std::string_view text, std::size_t maxLength) {
  if (text.empty() || text.size() > maxLength) return false;
  for (char c : text)
    if (c <= ' ' || c > '~') return false;
  return true;
}

bool IsContactText(std::string_view text) {
  return Utf16Length(text) <= kMaxContactLength && IsValidUtf8(text) && !HasControl(text);
}

}  // namespace tarvo::service
