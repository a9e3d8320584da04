/*
 * Converts IPv4 addresses between the stored AddressValue form, masks, prefix lengths and text,
 * and gives NetTables batch forms of its per-route calls along with ENOSYS bodies for machine
 * routes. MachineRouteText writes a route as keyword text that MachineRouteOfText parses back
 * under strict checks. Address and route rows are sorted in dotted order. Interface names are
 * escaped into registry names and decoded back so that each name has exactly one spelling.
 */
#include "platform/net_tables.h"

#include "util/inet.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <sstream>
#include <tuple>

namespace tarvo {

AddressValue MakeAddressValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<AddressValue>(a) | static_cast<AddressValue>(b) << 8 |
         static_cast<AddressValue>(c) << 16 | static_cast<AddressValue>(d) << 24;
}

// Octet 0 goes to the top byte, so comparing the results as integers orders addresses the way
// their dotted text reads; the row sorts below rely on this.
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

// A prefix at or below 0 gives the empty mask and one at or above 32 gives the full mask, which
// also keeps the shift under 32 bits. For 24, ~0u << 8 is 0xFFFFFF00, stored as 255.255.255.0.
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

// Runs the single-row call on each row in order, so results[i] belongs to rows[i]; a failed row
// does not stop the rows after it.
std::vector<int> NetTables::CreateRoutes(const std::vector<RouteRow>& rows) {
  std::vector<int> results;
  results.reserve(rows.size());
  for (const RouteRow& row : rows) results.push_back(CreateRoute(row));
  return results;
}

std::vector<int> NetTables::AddMachineRoutes(const std::vector<MachineRoute>& routes) {
  std::vector<int> results;
  results.reserve(routes.size());
  for (const MachineRoute& route : routes) results.push_back(AddMachineRoute(route));
  return results;
}

std::vector<int> NetTables::DeleteRoutes(const std::vector<RouteRow>& rows) {
  std::vector<int> results;
  results.reserve(rows.size());
  for (const RouteRow& row : rows) results.push_back(DeleteRoute(row));
  return results;
}

// These bodies report every machine-route call as unsupported: the read fails with ENOSYS, an add
// or delete returns ENOSYS, and RouteTo finds nothing.
TableRead<MachineRoute> NetTables::ReadMachineRoutes() {
  TableRead<MachineRoute> read;
  read.status = ReadStatus::QueryFailed;
  read.error = ENOSYS;
  return read;
}
int NetTables::AddMachineRoute(const MachineRoute&) {
  return ENOSYS;
}
int NetTables::DeleteMachineRoute(const MachineRoute&) {
  return ENOSYS;
}
std::optional<MachineRoute> NetTables::RouteTo(const std::string&) {
  return std::nullopt;
}

namespace {

bool IsAddressOfFamily(int family, const std::string& text) {
  unsigned char bytes[16];
  return inet_pton(family == 6 ? AF_INET6 : AF_INET, text.c_str(), bytes) == 1;
}

// Not unspecified, loopback or multicast (IPv4: also 0.0.0.0/8 and 240.0.0.0/4).
bool IsUnicastOfFamily(int family, const std::string& text) {
  unsigned char b[16];
  if (family == 6) {
    if (inet_pton(AF_INET6, text.c_str(), b) != 1) return false;
    static const unsigned char kZero[16] = {};
    bool unspecified = std::equal(b, b + 16, kZero);
    bool loopback = std::equal(b, b + 15, kZero) && b[15] == 1;
    return !unspecified && !loopback && b[0] != 0xFF;
  }
  if (inet_pton(AF_INET, text.c_str(), b) != 1) return false;
  return b[0] != 0 && b[0] != 127 && b[0] < 224;
}

bool IsInterfaceName(const std::string& name) {
  // Fifteen characters is the longest Linux interface name, since the kernel's name buffer of
  // sixteen bytes also holds the terminator.
  if (name.empty() || name.size() > 15) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-' || c == '@' || c == ':' || c == '+'))
      return false;
  return true;
}

// from_chars accepts no sign and no spaces, so "-1", " 5" and "5x" all fail. The empty text, any
// value above largest, and anything that overflows uint32_t fail as well.
std::optional<uint32_t> NumberOf(const std::string& text, uint32_t largest) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > largest)
    return std::nullopt;
  return value;
}

}  // namespace

// Builds a /32 route to destination through the gateway and device of way. Without a gateway the
// host is reached directly on the link, so the scope is link rather than universe.
MachineRoute HostRouteAlong(const std::string& destination, const MachineRoute& way) {
  constexpr uint32_t kProtoStatic = 4;  // made by an administrator's program
  constexpr uint32_t kScopeUniverse = 0;
  constexpr uint32_t kScopeLink = 253;
  MachineRoute host;  // IPv4, main table, unicast
  host.destination = destination;
  host.prefix = 32;
  host.gateway = way.gateway;
  host.device = way.device;
  host.protocol = kProtoStatic;
  host.scope = way.gateway.empty() ? kScopeLink : kScopeUniverse;
  return host;
}

// Every numeric field is always written, while via, dev and src are left out when empty; this is
// the key-and-value form MachineRouteOfText expects.
std::string MachineRouteText(const MachineRoute& r) {
  std::string text = (r.family == 6 ? "inet6" : "inet");
  text += " table " + std::to_string(r.table) + " dst " + r.destination + "/" +
          std::to_string(r.prefix);
  if (!r.gateway.empty()) text += " via " + r.gateway;
  if (!r.device.empty()) text += " dev " + r.device;
  text += " metric " + std::to_string(r.metric) + " proto " + std::to_string(r.protocol) +
          " scope " + std::to_string(r.scope);
  if (!r.source.empty()) text += " src " + r.source;
  text += " type " + std::to_string(r.type) + " tos " + std::to_string(r.tos);
  return text;
}

std::optional<MachineRoute> MachineRouteOfText(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string family;
  if (!(in >> family) || (family != "inet" && family != "inet6")) return std::nullopt;
  MachineRoute r;
  r.family = family == "inet6" ? 6 : 4;
  std::map<std::string, std::string> values;
  std::string key, value;
  // Words after the family are read as key and value pairs. A key with no value, or a key given
  // twice, refuses the whole text.
  while (in >> key) {
    if (!(in >> value) || values.count(key)) return std::nullopt;
    values[key] = value;
  }
  static const char* const kKnown[] = {"table", "dst",   "via", "dev",  "metric",
                                       "proto", "scope", "src", "type", "tos"};
  for (const auto& entry : values) {
    const std::string& k = entry.first;
    if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* n) { return k == n; }))
      return std::nullopt;
  }
  // number fails both when its key is absent and when the value exceeds largest. As a result,
  // table, metric, proto, scope, type and tos must all be present.
  auto number = [&](const char* name, uint32_t largest, uint32_t& out) {
    auto it = values.find(name);
    if (it == values.end()) return false;
    auto n = NumberOf(it->second, largest);
    if (n) out = *n;
    return n.has_value();
  };
  uint32_t prefix = 0;
  if (!values.count("dst")) return std::nullopt;
  const std::string& dst = values["dst"];
  std::size_t slash = dst.find('/');
  if (slash == std::string::npos) return std::nullopt;
  r.destination = dst.substr(0, slash);
  auto parsed_prefix = NumberOf(dst.substr(slash + 1), r.family == 6 ? 128 : 32);
  if (!parsed_prefix || !IsAddressOfFamily(r.family, r.destination)) return std::nullopt;
  prefix = *parsed_prefix;
  r.prefix = static_cast<int>(prefix);
  // A host route leads to one unicast address; a default route is to the unspecified address.
  if (prefix == (r.family == 6 ? 128u : 32u) && !IsUnicastOfFamily(r.family, r.destination))
    return std::nullopt;
  if (prefix == 0 && r.destination != (r.family == 6 ? "::" : "0.0.0.0")) return std::nullopt;
  if (!number("table", 0xFFFFFFFFu, r.table) || !number("metric", 0xFFFFFFFFu, r.metric) ||
      !number("proto", 255, r.protocol) || !number("scope", 255, r.scope) ||
      !number("type", 255, r.type) || !number("tos", 255, r.tos))
    return std::nullopt;
  if (r.table == 0 || r.table == 255) return std::nullopt;  // no table / the local table
  // The optional fields are checked only when present: via and src must be unicast addresses of
  // the route's family, and dev must pass IsInterfaceName.
  if (values.count("via")) {
    r.gateway = values["via"];
    if (!IsUnicastOfFamily(r.family, r.gateway)) return std::nullopt;
  }
  if (values.count("src")) {
    r.source = values["src"];
    if (!IsUnicastOfFamily(r.family, r.source)) return std::nullopt;
  }
  if (values.count("dev")) {
    r.device = values["dev"];
    if (!IsInterfaceName(r.device)) return std::nullopt;
  }
  return r;
}

bool IsRefusedInterfaceIndex(uint32_t index) {
  return index == 0 || index == kInterfaceNotFound || index == kVpnInterfaceUnset;
}

// The sort is stable, so rows with the same address keep their given order.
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
// Only upper-case hex digits decode, which matches the escapes AdapterRegistryName writes, so
// "%2f" is refused.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool IsAdapterGuid(std::string_view name) {
  // Each x stands for one hex digit of either case, and every other character must match the shape
  // exactly.
  constexpr std::string_view kShape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  if (name.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (kShape[i] == 'x' ? !hex : c != kShape[i]) return false;
  }
  return true;
}

// Each byte outside the plain set becomes % followed by two upper-case hex digits: "wg 0" gives
// "wg%200". A '%' is escaped as well, so every % in the result begins an escape.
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
  // Windows names its adapters by a GUID in braces, which is the name itself ('{' is never
  // written plainly for a Linux interface).
  if (IsAdapterGuid(registry_name)) return std::string(registry_name);
  std::string out;
  for (std::size_t i = 0; i < registry_name.size(); ++i) {
    char c = registry_name[i];
    if (c == '%') {
      // An escape needs two characters after the %, so a "%4" at the end is refused.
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
  // An empty registry name decodes to nothing and is refused.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace tarvo
