#include "platform/net_tables.h"

#include <algorithm>
#include <tuple>

namespace tarvo {

AddressValue MakeAddressValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<AddressValue>(a) | static_cast<AddressValue>(b) << 8 |
         static_cast<AddressValue>(c) << 16 | static_cast<AddressValue>(d) << 24;
}

uint32_t DottedOrder(AddressValue value) {
  return static_cast<uint32_t>(Octet(value, 0)) << 24 |
         static_cast<uint32_t>(Octet(value, 1)) << 16 |
         static_cast<uint32_t>(Octet(value, 2)) << 8 | Octet(value, 3);
}

namespace {
AddressValue FromDottedOrder(uint32_t number) {
  return MakeAddressValue(static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
                          static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number));
}
}  // namespace

AddressValue MaskOfPrefix(int prefix_length) {
  if (prefix_length <= 0) return 0;
  if (prefix_length >= 32) return 0xFFFFFFFFu;
  return FromDottedOrder(~0u << (32 - prefix_length));
}

std::optional<int> PrefixOfMask(AddressValue mask) {
  uint32_t bits = DottedOrder(mask);
  int length = 0;
  while (length < 32 && (bits & (0x80000000u >> length))) ++length;
  if (MaskOfPrefix(length) != mask) return std::nullopt;  // holes in the mask
  return length;
}

std::string DottedText(AddressValue value) {
  return std::to_string(Octet(value, 0)) + "." + std::to_string(Octet(value, 1)) + "." +
         std::to_string(Octet(value, 2)) + "." + std::to_string(Octet(value, 3));
}

std::vector<int> NetTables::CreateRoutes(const std::vector<RouteRow>& rows) {
  std::vector<int> results;
  results.reserve(rows.size());
  for (const RouteRow& row : rows) results.push_back(CreateRoute(row));
  return results;
}

std::vector<int> NetTables::DeleteRoutes(const std::vector<RouteRow>& rows) {
  std::vector<int> results;
  results.reserve(rows.size());
  for (const RouteRow& row : rows) results.push_back(DeleteRoute(row));
  return results;
}

bool IsRefusedInterfaceIndex(uint32_t index) {
  return index == 0 || index == kInterfaceNotFound || index == kVpnInterfaceUnset;
}

void SortAddressRows(std::vector<IpAddressRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const IpAddressRow& a, const IpAddressRow& b) {
    return DottedOrder(a.address) < DottedOrder(b.address);
  });
}

void SortRouteRows(std::vector<RouteRow>& rows) {
  auto key = [](const RouteRow& r) {
    return std::make_tuple(DottedOrder(r.destination), DottedOrder(r.mask), r.metric[0], r.index,
                           DottedOrder(r.next_hop));
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const RouteRow& a, const RouteRow& b) { return key(a) < key(b); });
}

namespace {
bool IsPlainNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '@' || c == '+' || c == ':' || c == '-';
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string AdapterRegistryName(std::string_view interface_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : interface_name) {
    if (IsPlainNameCharacter(c)) {
      out.push_back(c);
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::optional<std::string> InterfaceNameOfRegistryName(std::string_view registry_name) {
  std::string out;
  for (std::size_t i = 0; i < registry_name.size(); ++i) {
    char c = registry_name[i];
    if (c == '%') {
      if (i + 2 >= registry_name.size()) return std::nullopt;
      int high = HexDigit(registry_name[i + 1]), low = HexDigit(registry_name[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      char decoded = static_cast<char>(high * 16 + low);
      if (IsPlainNameCharacter(decoded)) return std::nullopt;  // not how the name was written
      out.push_back(decoded);
      i += 2;
    } else if (IsPlainNameCharacter(c)) {
      out.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace tarvo
