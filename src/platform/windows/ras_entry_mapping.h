#pragma once
// What the RAS dialer says to the phone book and reads back, as plain numbers: a link profile as
// the option flags, encryption type and VPN strategy of a phone-book entry (and back), a RAS
// connection state as a link phase, and a RAS error number as a typed failure. No system call
// here, so every table is tested on its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialer.h"

namespace tarvo {

// The values of a phone-book entry that carry a link profile, beside the server.
struct RasEntryFlags {
  uint32_t options = 0;         // RASEO_ flags
  uint32_t options2 = 0;        // RASEO2_ flags
  uint32_t encryptionType = 0;  // ET_ value
  uint32_t vpnStrategy = 0;     // VS_ value
  bool operator==(const RasEntryFlags&) const = default;
};

// A PPTP profile dials PPTP first, an L2TP one L2TP only; the profile's encryption, accepted
// authentications, compressions and default route become the entry's flags. Never a preview
// window, never Windows' own redial (the engine redials), no multilink, no pre-shared key (the
// L2TP preparation turns IPsec off).
RasEntryFlags RasEntryFlagsOf(const LinkProfile& profile);
// The profile an entry holds (server, credentials and password aside). An unknown encryption
// type reads as no encryption; any L2TP strategy as L2TP.
LinkProfile ProfileOfRasEntry(const RasEntryFlags& flags, std::string server);

// The VPN device an entry of `protocol` dials on: among the machine's VPN devices (RasEnumDevices'
// names of type "vpn"), the first whose name holds "PPTP" or "L2TP" for the protocol, else the
// first VPN device; nothing when there is none.
std::optional<std::string> ChooseVpnDevice(const std::vector<std::string>& vpnDevices,
                                           TunnelProtocol protocol);

// A byte count RAS keeps in 32 bits, read again and again: the count since the link was made,
// its wraps past 4 GiB added up (so a long link's traffic never goes backwards).
class WrappingByteCount {
 public:
  uint64_t Read(uint32_t now) {
    if (now < last_) ++wraps_;
    last_ = now;
    return (wraps_ << 32) | now;
  }

 private:
  uint32_t last_ = 0;
  uint64_t wraps_ = 0;
};

// A RAS error number as the failure it means (DialError::Other for numbers no entry names;
// 0 is DialError::None).
DialError DialErrorOfRasError(uint32_t error);
// A RAS connection state (RASCS_) as a link phase, with the error RasGetConnectStatus reported
// beside it (0 when none), and whether the link was seen up before: a failed dial is Failed with
// its reason; a disconnected link Ended when it had been up, else Failed (the link closed).
LinkState LinkStateOfRas(uint32_t rasState, uint32_t error, bool wasUp);

}  // namespace tarvo
