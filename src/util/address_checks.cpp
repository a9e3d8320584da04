#include "util/address_checks.h"

#include <cstddef>

#include "util/split.h"

namespace tarvo {

namespace {

constexpr std::size_t kMaxHostNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxOctetDigits = 3;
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

// Every piece between dots, empty ones included.
template <typename Visit>
bool EveryDottedPart(std::string_view text, std::size_t& count, Visit visit) {
  count = 0;
  for (;;) {
    std::size_t dot = text.find('.');
    ++count;
    if (!visit(text.substr(0, dot), dot == std::string_view::npos)) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

bool IsDottedIpv4(std::string_view text) {
  std::size_t parts = 0;
  bool ok = EveryDottedPart(text, parts, [](std::string_view part, bool) {
    if (!AllDigits(part) || part.size() > kMaxOctetDigits) return false;
    if (part.size() > 1 && part.front() == '0') return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    return value <= kMaxOctet;
  });
  return ok && parts == 4;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > kMaxHostNameLength) return false;
  std::size_t labels = 0;
  return EveryDottedPart(text, labels, [](std::string_view label, bool last) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-') return false;
    return !(last && AllDigits(label));
  });
}

}  // namespace tarvo
