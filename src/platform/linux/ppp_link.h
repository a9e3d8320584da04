#pragma once
// The pppN links of the dial-up backend, read over rtnetlink in the caller's network namespace:
// whether a link exists and is up, its IPv4 addresses and its byte counters.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace tarvo {

struct PppLinkStatus {
  int index = 0;
  bool up = false;
  std::string localAddress;  // this end's IPv4 address, empty before the link has one
  std::string peerAddress;   // the other end's, on a point-to-point link
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
};

// The link of that name; nothing when there is none (or netlink cannot be read).
std::optional<PppLinkStatus> ReadPppLink(const std::string& name);

// The unit N of the first "pppN" name that no link has and `reserved` does not hold.
int FirstFreePppUnit(const std::set<int>& reserved = {});

}  // namespace tarvo
