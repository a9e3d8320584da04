#pragma once
// What a mode-two (L2TP) dial needs before the first dial on a machine: the RAS manager's
// "ProhibitIpSec" value set to 1 (L2TP without IPsec), then the L2TP service (re)started so that
// it takes effect. The check runs at every mode-two connect; the preparation only while the
// value is not yet 1.
#include "vpn/link_context.h"

namespace tarvo {

class L2tpPreparation {
 public:
  static constexpr int32_t kProhibitIpSec = 1;
  // Time the freshly started service is given before the dial goes on.
  static constexpr int kServiceSettleMs = 10000;

  explicit L2tpPreparation(LinkContext& link) : link_(link) {}

  // Whether mode two may be dialled now. False (after telling the user) when this machine cannot
  // dial L2TP. On first use writes the value, tells the user and runs PrepareL2tp. Raises
  // RegistryError when the value holds something other than a 32-bit integer.
  bool EnsureL2tpReady();

  // Writes the value (creating its key) and makes sure the L2TP service runs, waiting for a
  // freshly started one to settle. Every failure is ignored.
  void PrepareL2tp();

 private:
  LinkContext& link_;
};

}  // namespace tarvo
