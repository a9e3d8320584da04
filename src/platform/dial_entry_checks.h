#pragma once
// What every dial-up backend accepts from outside before it reaches a file, a command line or a
// dial: the client's entry stamps, server addresses, and entry and credential text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialer.h"
#include "util/address_checks.h"

namespace tarvo {

// The client's entry stamps: 1 to 32 decimal digits.
bool IsEntryName(std::string_view name);
// Text without control characters, at most `maxBytes` bytes.
bool IsPlainText(std::string_view text, std::size_t maxBytes);

// The longest user name and password a dial takes.
inline constexpr std::size_t kMaxCredentialBytes = 255;

// 0 when the entry can be written, else kErrorInvalidParameter: a server that is neither a dotted
// IPv4 address nor a host name, a device type other than "vpn", an unknown VPN strategy or
// encryption type, or a device name with control characters.
int CheckEntryProperties(const EntryProperties& entry);
// 0 when the credentials can be stored, else kErrorInvalidParameter: too long, or holding control
// characters (which the dial-up programs could not take as they are).
int CheckCredentials(const std::string& userName, const std::string& password);

}  // namespace tarvo
