#pragma once
// The scrambling scheme shared with the service: line addresses and issued dial-up passwords
// travel as repeated Base64 with the first two blocks of the text exchanged between decodes.
// The block lengths and the pad length are deployment constants (ScrambleScheme).
#include <array>
#include <string>
#include <string_view>

namespace tarvo {

struct ScrambleScheme {
  std::array<int, 3> addressBlocks{};   // one block length per exchange of UnscrambleAddress
  std::array<int, 4> passwordBlocks{};  // one per exchange of UnscramblePassword
  int passwordPad = 0;                  // leading characters dropped by UnscramblePassword
};

// t[k..2k) + t[0..k) + t[2k..): the second block is whatever follows the first k characters
// when the text is shorter than 2k.
std::string ExchangeBlocks(std::string_view text, int k);
// The inverse of ExchangeBlocks for a text of the same length.
std::string UnexchangeBlocks(std::string_view text, int k);

// Exchange, decode; three times.
std::string UnscrambleAddress(std::string_view text, const ScrambleScheme& scheme);
// Four decodes; exchange, decode twice; drop the pad; exchange, decode twice.
std::string UnscramblePassword(std::string_view text, const ScrambleScheme& scheme);

// Inverses, used by the reference service and the tests. `padText` fills the pad that
// UnscramblePassword drops; it is cut or extended (with "A") to the pad length.
std::string ScrambleAddress(std::string_view address, const ScrambleScheme& scheme);
std::string ScramblePassword(std::string_view password, const ScrambleScheme& scheme,
                             std::string_view padText = "");

}  // namespace tarvo
