#pragma once
// What every dial-up backend accepts from outside before it reaches a file, a command line or a
// dial: the client's profile names, server addresses, and profile and credential text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialer.h"
#include "util/address_checks.h"

namespace tarvo {

// The client's profile names (its stamps): 1 to 32 decimal digits.
bool IsProfileName(std::string_view name);
// Text without control characters, at most `maxBytes` bytes.
bool IsPlainText(std::string_view text, std::size_t maxBytes);

// The longest user name and password a dial takes.
inline constexpr std::size_t kMaxCredentialBytes = 255;

// True when the credentials can be stored: not too long, and without control characters (which
// the dial-up programs could not take as they are).
bool AreUsableCredentials(const std::string& userName, const std::string& password);
// DialError::None when the profile can be saved, else DialError::InvalidProfile: a server that is
// neither a dotted IPv4 address nor a host name, a protocol or encryption outside its values, or
// credentials AreUsableCredentials refuses.
DialError CheckLinkProfile(const LinkProfile& profile);

}  // namespace tarvo
