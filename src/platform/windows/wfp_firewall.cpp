/*
 * Turns firewall rules into Windows Filtering Platform filters and installs or removes them.
 * WfpFiltersOf builds the ordered filter list from the rules and the tunnels' interface LUIDs.
 * Install checks the rules and looks up each tunnel alias's LUID. In one engine transaction it
 * then makes sure the client's persistent provider and sublayer exist, deletes the client's
 * earlier filters and adds the new ones, so the old set is replaced whole or not at all. Remove
 * deletes filters, sublayer and provider in one transaction, and Installed reports whether the
 * sublayer exists.
 */
#include "platform/windows/wfp_firewall.h"

// The filtering engine's declarations need the socket and RPC ones first.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <fwpmu.h>
// clang-format on

#include <algorithm>
#include <cstdio>

#include "util/text.h"
#include "util/unicode.h"
#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

// The client's own provider and sublayer.
constexpr GUID kProviderKey = {
    0x345ea618, 0xaf83, 0x4f8b, {0x82, 0xee, 0x46, 0x89, 0x31, 0xed, 0x05, 0xc8}};
constexpr GUID kSublayerKey = {
    0xe71c31ac, 0x2c80, 0x477d, {0x94, 0xf9, 0x0a, 0x47, 0xf6, 0x08, 0x8c, 0x46}};
// Display name of both the provider and the sublayer.
constexpr wchar_t kOwnName[] = L"tarvovpnclient";

// The system's layers and condition fields (mingw-w64's headers declare the functions and types
// of the filtering engine but not these keys).
constexpr GUID kLayerConnectV4 = {
    0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
constexpr GUID kLayerConnectV6 = {
    0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
constexpr GUID kLayerForwardV4 = {
    0xa82acc24, 0x4ee1, 0x4ee1, {0xb4, 0x65, 0xfd, 0x1d, 0x25, 0xcb, 0x10, 0xa4}};
constexpr GUID kLayerForwardV6 = {
    0x7b964818, 0x19c7, 0x493a, {0xb7, 0x1f, 0x83, 0x2c, 0x36, 0x84, 0xd2, 0x8c}};
constexpr GUID kConditionFlags = {
    0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
constexpr GUID kConditionLocalInterface = {
    0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
constexpr GUID kConditionRemoteAddress = {
    0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
constexpr GUID kConditionForwardInterface = {
    0x1076b8a5, 0x6323, 0x4c5e, {0x98, 0x10, 0xe8, 0xd3, 0xfc, 0x9e, 0x61, 0x36}};
constexpr GUID kConditionDestinationAddress = {
    0x2d79133b, 0xb390, 0x45c6, {0x86, 0x99, 0xac, 0xac, 0xea, 0xaf, 0xed, 0x33}};
constexpr GUID kConditionProtocol = {
    0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};
// ICMP types are matched in the local-port field, codes in the remote-port field.
constexpr GUID kConditionLocalPort = {
    0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
constexpr GUID kConditionRemotePort = {
    0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};

// Persistent objects stay after the session closes and across restarts; only Remove takes them
// away.
constexpr UINT32 kProviderPersistent = 0x1;
constexpr UINT16 kSublayerPersistent = 0x1;
constexpr UINT32 kFilterPersistent = 0x1;
// Loopback is matched as this bit of the flags condition, with FWP_MATCH_FLAGS_ALL_SET.
constexpr UINT32 kLoopbackFlag = 0x1;
// Transactions of a session wait up to 10 seconds for another program's transaction before failing
// with FWP_E_TIMEOUT.
constexpr UINT32 kTransactionWaitMs = 10000;

// IsSafeWindowsInterfaceAlias refuses aliases longer than this in UTF-16 units.
constexpr std::size_t kMaxAliasUnits = 256;  // NDIS_IF_MAX_STRING_SIZE

// IP protocol numbers matched by the protocol condition.
constexpr uint64_t kUdp = 17;
constexpr uint64_t kIcmpv6 = 58;

// The IPv6 housekeeping a held link keeps: router solicitation, neighbour solicitation and
// advertisement (also duplicate-address detection), multicast listener reports of both versions.
// Windows sends most of these from the stack itself, below the connect layer; the permits cover
// those that go through a socket.
struct IcmpType {
  uint64_t type;
  const char* name;
};
// Each type gets its own permit at the IPv6 connect layer: protocol kIcmpv6 plus that type.
constexpr IcmpType kIpv6Housekeeping[] = {
    {133, "router solicitation"},          {135, "neighbour solicitation"},
    {136, "neighbour advertisement"},      {131, "multicast listener report"},
    {143, "multicast listener report v2"},
};

std::string Name(const std::string& what) {
  // Filter names carry the client's prefix: Name("DHCP") is "tarvovpnclient: DHCP".
  return "tarvovpnclient: " + what;
}

// The value of `text` as a message may show it: control bytes as '?'.
std::string Shown(std::string_view text) {
  std::string shown(text);
  // Only ASCII control bytes and DEL are replaced; other bytes, those of multi-byte characters
  // included, are kept.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return shown;
}

// A checked dotted IPv4 address as the number WFP matches (host order: 1.2.3.4 is 0x01020304).
uint64_t HostOrderOf(const std::string& dotted) {
  uint64_t value = 0, octet = 0;
  for (char c : dotted) {
    if (c == '.') {
      value = value << 8 | octet;
      octet = 0;
    } else {
      octet = octet * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  return value << 8 | octet;
}

}  // namespace

// Each held family in order: at the connect layer loopback, the tunnels, the allowed hosts (IPv4)
// and the housekeeping (DHCP from port 68 to 67; IPv6's above and DHCPv6 from 546 to 547), then
// the block; at the forwarding layer the tunnels, the allowed hosts (IPv4), then the block.
std::vector<WfpFilter> WfpFiltersOf(const FirewallRules& rules,
                                    const std::vector<uint64_t>& tunnel_luids) {
  // Permits get kWfpPermitWeight and blocks kWfpBlockWeight within the client's sublayer. Which of
  // a permit and a block applies is decided by those weights, not by the list's order.
  std::vector<WfpFilter> filters;
  const auto permit = [&](WfpLayer layer, const std::string& what,
                          std::vector<WfpCondition> conditions) {
    filters.push_back({layer, WfpAction::Permit, kWfpPermitWeight, Name(what), conditions});
  };
  const auto block = [&](WfpLayer layer, const std::string& what) {
    filters.push_back({layer, WfpAction::Block, kWfpBlockWeight, Name(what), {}});
  };
  // IPv4 comes before IPv6; a family that is not held adds nothing.
  for (const bool v4 : {true, false}) {
    if (!(v4 ? rules.hold_ipv4 : rules.hold_ipv6)) continue;
    const std::string family = v4 ? "IPv4" : "IPv6";
    // Tunnel names and LUIDs are paired by index, and only as many as the shorter list holds:
    // three tunnels and two LUIDs give two tunnel permits per layer.
    const std::size_t tunnels = std::min(rules.tunnels.size(), tunnel_luids.size());

    const WfpLayer connect = v4 ? WfpLayer::ConnectV4 : WfpLayer::ConnectV6;
    permit(connect, family + " loopback", {{WfpField::Loopback}});
    for (std::size_t i = 0; i < tunnels; ++i)
      permit(connect, family + " tunnel " + rules.tunnels[i],
             {{WfpField::LocalInterface, tunnel_luids[i]}});
    if (v4) {
      for (const std::string& host : rules.allowed_ipv4)
        permit(connect, "IPv4 host " + host, {{WfpField::RemoteAddress, HostOrderOf(host)}});
      // DHCP is matched as UDP from local port 68 to remote port 67.
      permit(connect, "DHCP",
             {{WfpField::Protocol, kUdp}, {WfpField::LocalPort, 68}, {WfpField::RemotePort, 67}});
    } else {
      // The ICMP type goes in the IcmpType field, which AddFilter writes into the local-port
      // condition.
      for (const IcmpType& icmp : kIpv6Housekeeping)
        permit(connect, std::string("ICMPv6 ") + icmp.name,
               {{WfpField::Protocol, kIcmpv6}, {WfpField::IcmpType, icmp.type}});
      permit(connect, "DHCPv6",
             {{WfpField::Protocol, kUdp}, {WfpField::LocalPort, 546}, {WfpField::RemotePort, 547}});
    }
    block(connect, "block other " + family);

    // The forwarding layer gets only tunnel and host permits, then its block; it has no loopback
    // or housekeeping permits.
    const WfpLayer forward = v4 ? WfpLayer::ForwardV4 : WfpLayer::ForwardV6;
    for (std::size_t i = 0; i < tunnels; ++i)
      permit(forward, "forwarded " + family + " tunnel " + rules.tunnels[i],
             {{WfpField::ForwardInterface, tunnel_luids[i]}});
    if (v4)
      for (const std::string& host : rules.allowed_ipv4)
        permit(forward, "forwarded IPv4 host " + host,
               {{WfpField::DestinationAddress, HostOrderOf(host)}});
    block(forward, "block other forwarded " + family);
  }
  return filters;
}

bool IsSafeWindowsInterfaceAlias(std::string_view alias) {
  // Accepts a non-empty alias of at most 256 UTF-16 units that holds no C0 or C1 control, DEL,
  // line or paragraph separator and has a character other than a space. An alias of only spaces is
  // refused. Ill-formed UTF-8 gives -1, which the control test refuses.
  if (alias.empty() || Utf16Length(alias) > kMaxAliasUnits) return false;
  bool visible = false;
  for (std::size_t pos = 0; pos < alias.size();) {
    const int32_t c = NextCodePoint(alias, pos);  // -1 when ill-formed
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
      return false;
    if (c != ' ') visible = true;
  }
  return visible;
}

std::string RefusedWfpValue(const FirewallRules& rules) {
  // Only the allowed IPv4 hosts are handed to the general check; tunnel aliases get the alias
  // check instead. The first refusal is returned, empty when all pass.
  FirewallRules addresses;
  addresses.allowed_ipv4 = rules.allowed_ipv4;
  if (std::string refused = RefusedFirewallValue(addresses); !refused.empty()) return refused;
  for (const std::string& alias : rules.tunnels)
    if (!IsSafeWindowsInterfaceAlias(alias))
      return "tunnel interface \"" + Shown(alias) + "\" is not a valid interface alias";
  return {};
}

std::string WfpErrorText(unsigned long error) {
  // A known code gives its name and the code, for example "access denied (run the client as
  // administrator) (0x00000005)". An unlisted 0x1234 gives "error 0x00001234".
  const char* name = nullptr;
  switch (error) {
    case ERROR_ACCESS_DENIED:
      name = "access denied (run the client as administrator)";
      break;
    case RPC_S_SERVER_UNAVAILABLE:
    case EPT_S_NOT_REGISTERED:
      name = "the Base Filtering Engine service is not running";
      break;
    case ERROR_CALL_NOT_IMPLEMENTED:
    case RPC_S_CANNOT_SUPPORT:
      name = "not supported by this system";
      break;
    // FWP_E_ codes are HRESULT constants, cast so they compare with the unsigned error.
    case static_cast<unsigned long>(FWP_E_TIMEOUT):
      name = "timed out waiting for another program's change of the filters";
      break;
    case static_cast<unsigned long>(FWP_E_ALREADY_EXISTS):
      name = "already exists";
      break;
    case static_cast<unsigned long>(FWP_E_IN_USE):
      name = "in use by another program's filters";
      break;
    case static_cast<unsigned long>(FWP_E_INVALID_PARAMETER):
      name = "invalid parameter";
      break;
    case static_cast<unsigned long>(FWP_E_SESSION_ABORTED):
      name = "the filtering engine ended the session";
      break;
    default:
      break;
  }
  // Room for "0x", eight hex digits and the terminating zero.
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", error);
  return name ? std::string(name) + " (" + number + ")" : std::string("error ") + number;
}

namespace {

// A session with the filtering engine (not dynamic: what it adds stays when it closes).
class Engine {
 public:
  // A failed open leaves handle() null, which every caller checks first, and keeps its status for
  // EngineUnavailable's message.
  Engine() {
    FWPM_SESSION0 session = {};
    session.txnWaitTimeoutInMSec = kTransactionWaitMs;
    status_ = FwpmEngineOpen0(nullptr, RPC_C_AUTHN_WINNT, nullptr, &session, &handle_);
    if (status_ != ERROR_SUCCESS) handle_ = nullptr;
  }
  ~Engine() {
    if (handle_) FwpmEngineClose0(handle_);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  HANDLE handle() const { return handle_; }
  DWORD status() const { return status_; }

 private:
  HANDLE handle_ = nullptr;
  DWORD status_ = ERROR_SUCCESS;
};

// A step of a transaction that failed: which, and the engine's answer.
struct StepFailure {
  std::string step;
  DWORD status = ERROR_SUCCESS;
};

// Runs `steps` in one transaction of `engine`: all of them take effect, or none.
template <class Steps>
std::optional<StepFailure> InTransaction(HANDLE engine, Steps steps) {
  // Steps stop at their first failure, and the abort then undoes whatever they did; a failed
  // commit is reported as a step of its own.
  if (DWORD status = FwpmTransactionBegin0(engine, 0); status != ERROR_SUCCESS)
    return StepFailure{"beginning the change", status};
  std::optional<StepFailure> failure = steps();
  if (failure) {
    FwpmTransactionAbort0(engine);
    return failure;
  }
  if (DWORD status = FwpmTransactionCommit0(engine); status != ERROR_SUCCESS)
    return StepFailure{"committing the change", status};
  return std::nullopt;
}

// Every layer WfpFiltersOf can use, so DeleteOwnFilters also clears a family that is no longer
// held.
constexpr WfpLayer kLayers[] = {WfpLayer::ConnectV4, WfpLayer::ConnectV6, WfpLayer::ForwardV4,
                                WfpLayer::ForwardV6};

const GUID& LayerKey(WfpLayer layer) {
  // ForwardV6, and any value outside the enum, give the IPv6 forwarding layer.
  switch (layer) {
    case WfpLayer::ConnectV4:
      return kLayerConnectV4;
    case WfpLayer::ConnectV6:
      return kLayerConnectV6;
    case WfpLayer::ForwardV4:
      return kLayerForwardV4;
    case WfpLayer::ForwardV6:
      break;
  }
  return kLayerForwardV6;
}

// Deletes the client's filters at every layer it uses.
std::optional<StepFailure> DeleteOwnFilters(HANDLE engine) {
  // Filters are listed per layer with the client's provider key in the template, and each entry's
  // provider is checked again before its id is kept.
  GUID provider = kProviderKey;
  for (const WfpLayer layer : kLayers) {
    FWPM_FILTER_ENUM_TEMPLATE0 wanted = {};
    wanted.providerKey = &provider;
    wanted.layerKey = LayerKey(layer);
    wanted.enumType = FWP_FILTER_ENUM_OVERLAPPING;
    // All action types are listed, permits and blocks alike.
    wanted.actionMask = 0xFFFFFFFF;
    HANDLE enumeration = nullptr;
    if (DWORD status = FwpmFilterCreateEnumHandle0(engine, &wanted, &enumeration);
        status != ERROR_SUCCESS)
      return StepFailure{"listing the earlier filters", status};
    std::vector<UINT64> ids;
    DWORD status = ERROR_SUCCESS;
    // Pages of up to 256 entries are fetched until a page comes back short: 300 filters take pages
    // of 256 and 44.
    for (;;) {
      FWPM_FILTER0** entries = nullptr;
      UINT32 count = 0;
      status = FwpmFilterEnum0(engine, enumeration, 256, &entries, &count);
      if (status != ERROR_SUCCESS) break;
      for (UINT32 i = 0; entries && i < count; ++i)
        if (entries[i]->providerKey && IsEqualGUID(*entries[i]->providerKey, kProviderKey))
          ids.push_back(entries[i]->filterId);
      if (entries) FwpmFreeMemory0(reinterpret_cast<void**>(&entries));
      if (count < 256) break;
    }
    // Ids are gathered first and deleted only after the listing is closed.
    FwpmFilterDestroyEnumHandle0(engine, enumeration);
    if (status != ERROR_SUCCESS) return StepFailure{"listing the earlier filters", status};
    for (UINT64 id : ids)
      if (DWORD deleted = FwpmFilterDeleteById0(engine, id); deleted != ERROR_SUCCESS)
        return StepFailure{"deleting an earlier filter", deleted};
  }
  return std::nullopt;
}

// Whether the client's provider or sublayer is there (looked up first, so that no call within a
// transaction fails for a reason that is no fault); nothing when the engine could not tell.
enum class Presence { Present, Absent, Unknown };

// Any status other than success or not-found is Unknown and is handed out through status for the
// failure message.
Presence ProviderPresence(HANDLE engine, DWORD& status) {
  FWPM_PROVIDER0* provider = nullptr;
  status = FwpmProviderGetByKey0(engine, &kProviderKey, &provider);
  if (provider) FwpmFreeMemory0(reinterpret_cast<void**>(&provider));
  if (status == ERROR_SUCCESS) return Presence::Present;
  return status == static_cast<DWORD>(FWP_E_PROVIDER_NOT_FOUND) ? Presence::Absent
                                                                : Presence::Unknown;
}

Presence SublayerPresence(HANDLE engine, DWORD& status) {
  FWPM_SUBLAYER0* sublayer = nullptr;
  status = FwpmSubLayerGetByKey0(engine, &kSublayerKey, &sublayer);
  if (sublayer) FwpmFreeMemory0(reinterpret_cast<void**>(&sublayer));
  if (status == ERROR_SUCCESS) return Presence::Present;
  return status == static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND) ? Presence::Absent
                                                                : Presence::Unknown;
}

std::optional<StepFailure> AddProviderAndSublayer(HANDLE engine) {
  // The provider and sublayer point into name, so it must outlive both add calls.
  std::wstring name = kOwnName;
  DWORD status = ERROR_SUCCESS;
  // Only what is absent is added, so a repeated Install finds both present and adds nothing.
  switch (ProviderPresence(engine, status)) {
    case Presence::Present:
      break;
    case Presence::Unknown:
      return StepFailure{"looking up the provider", status};
    case Presence::Absent: {
      FWPM_PROVIDER0 provider = {};
      provider.providerKey = kProviderKey;
      provider.displayData.name = name.data();
      provider.flags = kProviderPersistent;
      status = FwpmProviderAdd0(engine, &provider, nullptr);
      if (status != ERROR_SUCCESS) return StepFailure{"adding the provider", status};
      break;
    }
  }
  switch (SublayerPresence(engine, status)) {
    case Presence::Present:
      break;
    case Presence::Unknown:
      return StepFailure{"looking up the sublayer", status};
    case Presence::Absent: {
      GUID providerKey = kProviderKey;
      FWPM_SUBLAYER0 sublayer = {};
      sublayer.subLayerKey = kSublayerKey;
      sublayer.displayData.name = name.data();
      sublayer.flags = kSublayerPersistent;
      // The sublayer belongs to the client's provider, which is why the provider is handled first.
      sublayer.providerKey = &providerKey;
      // The highest weight a UINT16 sublayer weight allows.
      sublayer.weight = 0xFFFF;
      status = FwpmSubLayerAdd0(engine, &sublayer, nullptr);
      if (status != ERROR_SUCCESS) return StepFailure{"adding the sublayer", status};
      break;
    }
  }
  return std::nullopt;
}

std::optional<StepFailure> AddFilter(HANDLE engine, const WfpFilter& filter) {
  std::vector<FWPM_FILTER_CONDITION0> conditions(filter.conditions.size());
  // luids is sized once and never grows, so the pointers the 64-bit conditions hold stay valid
  // until FwpmFilterAdd0 returns.
  std::vector<UINT64> luids(filter.conditions.size());  // pointed to by the conditions
  for (std::size_t i = 0; i < filter.conditions.size(); ++i) {
    const WfpCondition& wanted = filter.conditions[i];
    FWPM_FILTER_CONDITION0& condition = conditions[i];
    condition.matchType = FWP_MATCH_EQUAL;
    switch (wanted.field) {
      case WfpField::Loopback:
        condition.fieldKey = kConditionFlags;
        condition.matchType = FWP_MATCH_FLAGS_ALL_SET;
        condition.conditionValue.type = FWP_UINT32;
        condition.conditionValue.uint32 = kLoopbackFlag;
        break;
      case WfpField::LocalInterface:
      case WfpField::ForwardInterface:
        condition.fieldKey = wanted.field == WfpField::LocalInterface ? kConditionLocalInterface
                                                                      : kConditionForwardInterface;
        luids[i] = wanted.value;
        condition.conditionValue.type = FWP_UINT64;
        condition.conditionValue.uint64 = &luids[i];
        break;
      case WfpField::RemoteAddress:
      case WfpField::DestinationAddress:
        condition.fieldKey = wanted.field == WfpField::RemoteAddress ? kConditionRemoteAddress
                                                                     : kConditionDestinationAddress;
        condition.conditionValue.type = FWP_UINT32;
        // The host-order number from HostOrderOf, cut to 32 bits.
        condition.conditionValue.uint32 = static_cast<UINT32>(wanted.value);
        break;
      case WfpField::Protocol:
        condition.fieldKey = kConditionProtocol;
        condition.conditionValue.type = FWP_UINT8;
        condition.conditionValue.uint8 = static_cast<UINT8>(wanted.value);
        break;
      case WfpField::LocalPort:
      // IcmpType is written exactly as LocalPort is.
      case WfpField::IcmpType:
        condition.fieldKey = kConditionLocalPort;
        condition.conditionValue.type = FWP_UINT16;
        condition.conditionValue.uint16 = static_cast<UINT16>(wanted.value);
        break;
      case WfpField::RemotePort:
        condition.fieldKey = kConditionRemotePort;
        condition.conditionValue.type = FWP_UINT16;
        condition.conditionValue.uint16 = static_cast<UINT16>(wanted.value);
        break;
    }
  }
  std::wstring name = WideOfUtf8(filter.name);
  GUID providerKey = kProviderKey;
  FWPM_FILTER0 added = {};
  added.displayData.name = name.data();
  added.flags = kFilterPersistent;
  added.providerKey = &providerKey;
  added.layerKey = LayerKey(filter.layer);
  added.subLayerKey = kSublayerKey;
  added.weight.type = FWP_UINT8;
  added.weight.uint8 = filter.weight;
  added.numFilterConditions = static_cast<UINT32>(conditions.size());
  // A filter with no conditions, such as a block, matches everything at its layer.
  added.filterCondition = conditions.empty() ? nullptr : conditions.data();
  added.action.type = filter.action == WfpAction::Permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
  // The id is not kept: filters are found again by their provider key when deleted.
  UINT64 id = 0;
  if (DWORD status = FwpmFilterAdd0(engine, &added, nullptr, &id); status != ERROR_SUCCESS)
    return StepFailure{"adding the filter \"" + filter.name + "\"", status};
  return std::nullopt;
}

// Gives messages like "firewall filters not changed: adding the provider failed: access denied
// (...)".
FirewallResult Failed(const std::string& what, const StepFailure& failure) {
  return FirewallResult::Failure(what + ": " + failure.step +
                                 " failed: " + WfpErrorText(failure.status));
}

FirewallResult EngineUnavailable(const Engine& engine) {
  return FirewallResult::Failure("the Windows Filtering Platform is not available: " +
                                 WfpErrorText(engine.status()));
}

}  // namespace

FirewallResult WfpFirewall::Install(const FirewallRules& rules) {
  constexpr char kNotChanged[] = "firewall filters not changed";
  // Every check and LUID lookup comes before the engine is opened, so a refused rule or missing
  // tunnel leaves the installed filters as they were.
  if (std::string refused = RefusedWfpValue(rules); !refused.empty())
    return FirewallResult::Failure(std::string(kNotChanged) + ": " + refused);
  std::vector<uint64_t> luids;
  for (const std::string& alias : rules.tunnels) {
    NET_LUID luid = {};
    // An alias naming no interface refuses the install; the LUIDs keep the order of rules.tunnels,
    // which WfpFiltersOf pairs by index.
    if (ConvertInterfaceAliasToLuid(WideOfUtf8(alias).c_str(), &luid) != NO_ERROR)
      return FirewallResult::Failure(std::string(kNotChanged) + ": tunnel interface \"" + alias +
                                     "\" not found");
    luids.push_back(luid.Value);
  }
  const std::vector<WfpFilter> filters = WfpFiltersOf(rules, luids);

  Engine engine;
  if (!engine.handle()) return EngineUnavailable(engine);
  std::optional<StepFailure> failure =
      InTransaction(engine.handle(), [&]() -> std::optional<StepFailure> {
        // Provider and sublayer come first because the filters are added into that sublayer; then
        // the old filters go and the new ones come, all in one transaction.
        if (auto failed = AddProviderAndSublayer(engine.handle())) return failed;
        if (auto failed = DeleteOwnFilters(engine.handle())) return failed;
        for (const WfpFilter& filter : filters)
          if (auto failed = AddFilter(engine.handle(), filter)) return failed;
        return std::nullopt;
      });
  return failure ? Failed(kNotChanged, *failure) : FirewallResult{};
}

FirewallResult WfpFirewall::Remove() {
  Engine engine;
  if (!engine.handle()) return EngineUnavailable(engine);
  std::optional<StepFailure> failure =
      InTransaction(engine.handle(), [&]() -> std::optional<StepFailure> {
        // Filters go before the sublayer, and the sublayer before the provider; an absent sublayer
        // or provider is skipped, so Remove also succeeds when nothing is installed.
        if (auto failed = DeleteOwnFilters(engine.handle())) return failed;
        DWORD status = ERROR_SUCCESS;
        switch (SublayerPresence(engine.handle(), status)) {
          case Presence::Absent:
            break;
          case Presence::Unknown:
            return StepFailure{"looking up the sublayer", status};
          case Presence::Present:
            status = FwpmSubLayerDeleteByKey0(engine.handle(), &kSublayerKey);
            if (status != ERROR_SUCCESS) return StepFailure{"deleting the sublayer", status};
            break;
        }
        switch (ProviderPresence(engine.handle(), status)) {
          case Presence::Absent:
            break;
          case Presence::Unknown:
            return StepFailure{"looking up the provider", status};
          case Presence::Present:
            status = FwpmProviderDeleteByKey0(engine.handle(), &kProviderKey);
            if (status != ERROR_SUCCESS) return StepFailure{"deleting the provider", status};
            break;
        }
        return std::nullopt;
      });
  return failure ? Failed("firewall filters not removed", *failure) : FirewallResult{};
}

bool WfpFirewall::Installed() {
  // An unavailable engine reads as not installed; a present sublayer counts as installed whether
  // or not it holds filters.
  Engine engine;
  if (!engine.handle()) return false;
  DWORD status = ERROR_SUCCESS;
  return SublayerPresence(engine.handle(), status) == Presence::Present;
}

}  // namespace tarvo
