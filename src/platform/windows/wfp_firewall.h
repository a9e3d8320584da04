#pragma once
// The network lock on Windows, through the Windows Filtering Platform (fwpuclnt).
//
// The client owns a provider and a sublayer, both named after it under fixed keys and both
// persistent: they and the lock's filters stay in the filtering engine when the client ends or
// crashes, until Remove deletes them by those keys. The sublayer's presence is the record of the
// lock, as the client's nftables table is on Linux.
//
// The filters sit at the connect layers of IPv4 and IPv6 (ALE_AUTH_CONNECT_V4/V6: every
// connection a program of the machine opens, and the first packet of each UDP or ICMP flow) and at
// the forwarding layers (IPFORWARD_V4/V6: the packets the machine forwards for others, Internet
// Connection Sharing, the NAT of Hyper-V's default switch and WSL). At the connect layer each held
// family gets permits (loopback, the tunnel interfaces, the allowed hosts and the link's
// housekeeping) and below them, at a lower weight, a block of the rest; at the forwarding layer,
// where packets carry no ports to tell DHCP by, the tunnels and the allowed hosts are let through
// and the rest is blocked. A family that is not held gets no filter at all. The sublayer has the
// highest weight, so it is weighed before the sublayers of other programs: its block cannot be
// overridden by their permits, while its permits stay soft (the Windows firewall may still block
// what they let through).
//
// A tunnel is named by its interface alias (the RAS link's connection name, e.g. "VPN 1") and
// permitted by the interface's LUID, looked up when the filters are put in place: an alias that no
// interface has is refused, nothing changed. The LUID outlives address changes on the link; a
// new dial may give the link another interface, whose LUID comes with the next Install.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firewall.h"

namespace tarvo {

// What a filter looks at, with the value it matches.
enum class WfpField {
  Loopback,            // the connection stays on the machine (the value is unused)
  LocalInterface,      // it leaves by the interface of this LUID
  RemoteAddress,       // to this IPv4 address (host order)
  ForwardInterface,    // a forwarded packet leaves by the interface of this LUID
  DestinationAddress,  // a forwarded packet goes to this IPv4 address (host order)
  Protocol,            // of this IP protocol
  LocalPort,
  RemotePort,
  IcmpType,  // an ICMP or ICMPv6 message of this type
};

struct WfpCondition {
  WfpField field;
  uint64_t value = 0;
  bool operator==(const WfpCondition&) const = default;
};

enum class WfpLayer { ConnectV4, ConnectV6, ForwardV4, ForwardV6 };
enum class WfpAction { Permit, Block };

// One filter: where, what it does, at which weight within the client's sublayer (a higher weight
// decides first), and the conditions that must all hold (none: every connection of the layer).
struct WfpFilter {
  WfpLayer layer = WfpLayer::ConnectV4;
  WfpAction action = WfpAction::Block;
  uint8_t weight = 0;
  std::string name;  // what it is for, shown by the system's tools
  std::vector<WfpCondition> conditions;
  bool operator==(const WfpFilter&) const = default;
};

inline constexpr uint8_t kWfpPermitWeight = 10;
inline constexpr uint8_t kWfpBlockWeight = 0;

// The filters that hold `rules` (checked), `tunnel_luids` being the LUIDs of `rules.tunnels` in
// the same order.
std::vector<WfpFilter> WfpFiltersOf(const FirewallRules& rules,
                                    const std::vector<uint64_t>& tunnel_luids);

// A Windows interface alias that may name a tunnel: 1 to 256 UTF-16 units of well-formed UTF-8,
// no control characters, not only spaces. Spaces and other scripts are allowed ("VPN 1").
bool IsSafeWindowsInterfaceAlias(std::string_view alias);
// The first value of `rules` that the Windows lock refuses, described; empty when all pass. The
// addresses are checked as on Linux, the tunnels as Windows interface aliases.
std::string RefusedWfpValue(const FirewallRules& rules);

// A Windows or filtering-engine error code as text: its name and number, and what to do where
// that is plain (e.g. run as administrator).
std::string WfpErrorText(unsigned long error);

class WfpFirewall : public Firewall {
 public:
  FirewallResult Install(const FirewallRules& rules) override;
  FirewallResult Remove() override;
  bool IsTunnelName(std::string_view name) const override {
    return IsSafeWindowsInterfaceAlias(name);
  }
  bool Installed() override;
};

}  // namespace tarvo
