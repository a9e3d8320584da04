#pragma once
// The conversions the route code uses between address values and their texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net_tables.h"

namespace tarvo {

// Padded address text: every octet right-aligned in 3 columns, joined by "." (always 15
// characters: 0 gives "  0.  0.  0.  0"). Compare with plain addresses after StripSpaces.
std::string IpToText(AddressValue value);

// Dotted text to an address value; never fails. Each of four parts (up to the next ".") is read
// as a decimal integer (leading blanks allowed) and shifted in from the top, so the first part
// ends in the lowest byte; a part that is not a number (also an empty or missing one) resets the
// value gathered so far to 0, and reading goes on with the next part.
AddressValue TextToIp(std::string_view text);

// Hardware address text: the first `length` bytes (at most 8) as two upper-case hex digits joined
// by "-"; length 0 gives "00-00-00-00-00-00".
std::string MacToText(const uint8_t* bytes, std::size_t length);
std::string MacToText(const HardwareAddress& hardware);

}  // namespace tarvo
