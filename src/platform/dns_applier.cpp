#include "platform/dns_applier.h"

namespace tarvo {

namespace {
constexpr std::size_t kMaxInterfaceName = 15;
}  // namespace

std::optional<std::vector<std::string>> NameServersOfText(std::string_view text) {
  std::vector<std::string> servers;
  std::size_t start = 0;
  auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !separator(text[i])) continue;
    std::string_view piece = text.substr(start, i - start);
    start = i + 1;
    if (piece.empty()) continue;
    if (!IsDottedIpv4(piece)) return std::nullopt;
    servers.emplace_back(piece);
  }
  return servers;
}

bool IsSafeInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxInterfaceName || name.front() == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '@' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tarvo
