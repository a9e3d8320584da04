#include "platform/linux/nft_firewall.h"

#include <nftables/libnftables.h>

namespace tarvo {

namespace {

std::string Joined(const std::vector<std::string>& items, bool quoted) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += quoted ? "\"" + item + "\"" : item;
  }
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

NftFirewall::NftFirewall(std::string table_name) : table_(std::move(table_name)) {
  ctx_ = nft_ctx_new(NFT_CTX_DEFAULT);
  if (ctx_) {
    nft_ctx_buffer_output(ctx_);
    nft_ctx_buffer_error(ctx_);
  }
}

NftFirewall::~NftFirewall() {
  if (ctx_) nft_ctx_free(ctx_);
}

FirewallResult NftFirewall::Run(const std::string& commands) {
  if (!ctx_) return FirewallResult::Failure("nftables is not available");
  const bool ok = nft_run_cmd_from_buffer(ctx_, commands.c_str()) == 0;
  nft_ctx_get_output_buffer(ctx_);  // taken, so the next command starts with empty buffers
  const char* error = nft_ctx_get_error_buffer(ctx_);
  if (ok) return {};
  return FirewallResult::Failure("nftables refused the table " + table_ + ": " +
                                 Trimmed(error ? error : ""));
}

// The table as one transaction: created when missing and deleted, so that the new one replaces
// any earlier one whole, within the same step.
//
// IPv4 DHCP goes from port 68 to port 67, IPv6 DHCP from 546 to 547. The IPv6 housekeeping that
// passes a held link stays on the link: router solicitation, neighbour solicitation and
// advertisement (also duplicate-address detection) and multicast listener reports.
std::string NftFirewall::InstallCommands(const FirewallRules& rules) const {
  const std::string table = "inet " + table_;
  std::string out;
  out += "add table " + table + "\n";
  out += "delete table " + table + "\n";
  out += "table " + table + " {\n";
  out += "  chain hold_ipv4 {\n";
  if (!rules.allowed_ipv4.empty())
    out += "    ip daddr { " + Joined(rules.allowed_ipv4, false) + " } accept\n";
  out += "    udp sport 68 udp dport 67 accept\n";
  out += "    counter drop\n";
  out += "  }\n";
  out += "  chain hold_ipv6 {\n";
  out +=
      "    icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert, "
      "mld-listener-report, mld2-listener-report } accept\n";
  out += "    udp sport 546 udp dport 547 accept\n";
  out += "    counter drop\n";
  out += "  }\n";
  // The machine's own packets and those it forwards (containers, virtual machines) alike.
  for (const char* hook : {"output", "forward"}) {
    out += std::string("  chain ") + hook + " {\n";
    out += std::string("    type filter hook ") + hook + " priority filter; policy accept;\n";
    out += "    oifname \"lo\" accept\n";
    if (!rules.tunnels.empty())
      out += "    oifname { " + Joined(rules.tunnels, true) + " } accept\n";
    if (rules.hold_ipv4) out += "    meta nfproto ipv4 jump hold_ipv4\n";
    if (rules.hold_ipv6) out += "    meta nfproto ipv6 jump hold_ipv6\n";
    out += "  }\n";
  }
  out += "}\n";
  return out;
}

FirewallResult NftFirewall::Install(const FirewallRules& rules) {
  if (std::string refused = RefusedFirewallValue(rules); !refused.empty())
    return FirewallResult::Failure("firewall table not changed: " + refused);
  return Run(InstallCommands(rules));
}

FirewallResult NftFirewall::Remove() {
  const std::string table = "inet " + table_;
  return Run("add table " + table + "\ndelete table " + table + "\n");
}

bool NftFirewall::Installed() {
  if (!ctx_) return false;
  const bool listed =
      nft_run_cmd_from_buffer(ctx_, ("list table inet " + table_ + "\n").c_str()) == 0;
  nft_ctx_get_output_buffer(ctx_);
  nft_ctx_get_error_buffer(ctx_);
  return listed;
}

}  // namespace tarvo
