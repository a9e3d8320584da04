/*
 * Converts address values to and from dotted text and formats hardware addresses as hex text.
 */
#include "net/address_text.h"

#include <algorithm>
#include <cstdio>

#include "util/text.h"

namespace tarvo {

namespace {
constexpr int kAddressParts = 4;
constexpr char kZeroMac[] = "00-00-00-00-00-00";
}  // namespace

std::string IpToText(AddressValue value) {
  std::string text;
  for (int n = 0; n < kAddressParts; ++n) {
    char octet[8];
    std::snprintf(octet, sizeof octet, "%3d.", Octet(value, n));
    text += octet;
  }
  // Each octet adds four characters, so dropping the trailing dot leaves 15.
  text.pop_back();
  return text;
}

AddressValue TextToIp(std::string_view text) {
  uint32_t result = 0;
  for (int n = 0; n < kAddressParts; ++n) {
    std::string_view part = text;
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      text = {};
    } else {
      part = text.substr(0, dot);
      text.remove_prefix(dot + 1);
    }
    std::optional<int32_t> number = ParseInt32(part);
    if (!number) {
      // A bad part clears what came before it: "x.1.2.3" resets at the first part and still yields
      // 0x03020100.
      result = 0;
      continue;
    }
    result = (result >> 8) | (static_cast<uint32_t>(*number) << 24);
  }
  return result;
}

std::string MacToText(const uint8_t* bytes, std::size_t length) {
  if (length == 0) return kZeroMac;
  length = std::min(length, kMaxHardwareAddressLength);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X-", bytes[i]);
    text += hex;
  }
  // Drops the last dash: bytes 0x0A, 0x1B give "0A-1B".
  text.pop_back();
  return text;
}

std::string MacToText(const HardwareAddress& hardware) {
  return MacToText(hardware.bytes.data(), hardware.length);
}

}  // namespace tarvo
