/*
 * Implements the exchange-and-Base64 layers of the scramble scheme and their inverses.
 * Unscrambling repeatedly exchanges the text's first two blocks and then decodes. Scrambling walks
 * the same block lengths backwards, encoding without padding and then undoing the exchange, so
 * each step reverses one step of the other direction.
 */
#include "util/scramble.h"

#include <algorithm>

#include "util/base64.h"

namespace tarvo {

std::string ExchangeBlocks(std::string_view text, int k) {
  // "abcdefg" with k 2 gives "cdabefg". When k is zero or negative, or reaches the text's length,
  // there is no second block and the text comes back unchanged.
  if (k <= 0 || static_cast<std::size_t>(k) >= text.size()) return std::string(text);
  std::size_t first = static_cast<std::size_t>(k);
  // With a shorter second block, "abcde" with k 3 gives "de" + "abc" = "deabc".
  std::size_t second = std::min(first, text.size() - first);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(first, second));
  out.append(text.substr(0, first));
  out.append(text.substr(first + second));
  return out;
}

std::string UnexchangeBlocks(std::string_view text, int k) {
  if (k <= 0 || static_cast<std::size_t>(k) >= text.size()) return std::string(text);
  std::size_t first = static_cast<std::size_t>(k);
  std::size_t second = std::min(first, text.size() - first);
  // text = B(second) + A(first) + rest  ->  A + B + rest
  std::string out;
  out.reserve(text.size());
  // For "deabc" with k 3, second is 2, so "abc" + "de" restores "abcde".
  out.append(text.substr(second, first));
  out.append(text.substr(0, second));
  out.append(text.substr(first + second));
  return out;
}

std::string UnscrambleAddress(std::string_view text, const ScrambleScheme& scheme) {
  std::string t(text);
  for (int k : scheme.addressBlocks) t = Base64Decode(ExchangeBlocks(t, k));
  return t;
}

std::string ScrambleAddress(std::string_view address, const ScrambleScheme& scheme) {
  std::string t(address);
  // The blocks are walked in reverse order, since the last exchange undone is the first one made.
  // Unpadded output still decodes, because Base64Decode counts leftover characters.
  for (auto k = scheme.addressBlocks.rbegin(); k != scheme.addressBlocks.rend(); ++k)
    t = UnexchangeBlocks(Base64Encode(t, false), *k);
  return t;
}

std::string UnscramblePassword(std::string_view text, const ScrambleScheme& scheme) {
  std::string t(text);
  for (int i = 0; i < 4; ++i) t = Base64Decode(t);
  t = Base64Decode(ExchangeBlocks(t, scheme.passwordBlocks[0]));
  t = Base64Decode(ExchangeBlocks(t, scheme.passwordBlocks[1]));
  // The pad is clamped to the text's length, and a negative pad counts as zero.
  t.erase(0, std::min<std::size_t>(t.size(), static_cast<std::size_t>(std::max(0, scheme.passwordPad))));
  t = Base64Decode(ExchangeBlocks(t, scheme.passwordBlocks[2]));
  t = Base64Decode(ExchangeBlocks(t, scheme.passwordBlocks[3]));
  return t;
}

std::string ScramblePassword(std::string_view password, const ScrambleScheme& scheme,
                             std::string_view padText) {
  std::string t(password);
  t = UnexchangeBlocks(Base64Encode(t, false), scheme.passwordBlocks[3]);
  t = UnexchangeBlocks(Base64Encode(t, false), scheme.passwordBlocks[2]);
  std::string pad(padText.substr(0, std::min<std::size_t>(padText.size(), std::max(0, scheme.passwordPad))));
  // Pad text "xy" with a pad length of 4 becomes "xyAA".
  pad.resize(static_cast<std::size_t>(std::max(0, scheme.passwordPad)), 'A');
  t = pad + t;
  t = UnexchangeBlocks(Base64Encode(t, false), scheme.passwordBlocks[1]);
  t = UnexchangeBlocks(Base64Encode(t, false), scheme.passwordBlocks[0]);
  for (int i = 0; i < 4; ++i) t = Base64Encode(t, false);
  return t;
}

}  // namespace tarvo
