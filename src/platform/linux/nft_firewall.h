#pragma once
// Firewall on nftables, through libnftables: the table `inet <name>` (default "tarvovpnclient")
// with an output and a forward chain. Commands are built only from checked addresses and interface names and
// run as one transaction each; nothing is read back from the tool's text output.
#include <string>

#include "platform/firewall.h"

struct nft_ctx;

namespace tarvo {

inline constexpr char kFirewallTableName[] = "tarvovpnclient";

class NftFirewall : public Firewall {
 public:
  explicit NftFirewall(std::string table_name = kFirewallTableName);
  ~NftFirewall() override;
  NftFirewall(const NftFirewall&) = delete;
  NftFirewall& operator=(const NftFirewall&) = delete;

  FirewallResult Install(const FirewallRules& rules) override;
  FirewallResult Remove() override;
  bool Installed() override;

  // The commands Install runs for `rules` (already checked).
  std::string InstallCommands(const FirewallRules& rules) const;

 private:
  FirewallResult Run(const std::string& commands);

  std::string table_;
  nft_ctx* ctx_ = nullptr;
};

}  // namespace tarvo
