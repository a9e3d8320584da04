/*
 * Converts between bytes and standard Base64 using a lookup table built at compile time from the
 * alphabet. Decoding drops trailing "=" first and then works from character counts alone, so
 * padded and unpadded text decode alike. Encoding packs three bytes into 24 bits and writes four
 * 6-bit indices.
 */
#include "util/base64.h"

#include <array>

namespace tarvo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> MakeValues() {
  std::array<unsigned char, 256> values{};  // outside the alphabet: 0
  // Maps each alphabet character's byte to its index; the unsigned char cast keeps the table index
  // in 0..255 even where char is signed.
  for (unsigned char i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}
constexpr std::array<unsigned char, 256> kValues = MakeValues();

unsigned Value(char c) { return kValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::string Base64Decode(std::string_view text) {
  std::size_t n = text.size();
  if (n > 0 && text[n - 1] == '=') {
    --n;
    if (n > 0 && text[n - 1] == '=') --n;
  }
  std::string out;
  // The extra 2 covers the one or two bytes that a trailing partial group yields.
  out.reserve(n / 4 * 3 + 2);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    unsigned a = Value(text[i]), b = Value(text[i + 1]), c = Value(text[i + 2]), d = Value(text[i + 3]);
    out.push_back(static_cast<char>(a * 4 + b / 16));
    out.push_back(static_cast<char>((b % 16) * 16 + c / 4));
    out.push_back(static_cast<char>((c % 4) * 64 + d));
  }
  std::size_t left = n - i;
  if (left >= 2) {
    unsigned a = Value(text[i]), b = Value(text[i + 1]);
    out.push_back(static_cast<char>(a * 4 + b / 16));
    // For "TWE" (T=19, W=22, E=4): 19*4 + 22/16 = 77 gives 'M', then 6*16 + 4/4 = 97 gives 'a'.
    if (left == 3) {
      unsigned c = Value(text[i + 2]);
      out.push_back(static_cast<char>((b % 16) * 16 + c / 4));
    }
  }
  return out;
}

std::string Base64Encode(std::string_view bytes, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  std::size_t left = bytes.size() - i;
  if (left == 1) {
    unsigned v = byte(i) << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    // "M" is 77: its top six bits, 19, give 'T', and its low bits 01 followed by four zeros give
    // 16, 'Q', so the result is "TQ==".
    if (pad) out += "==";
  } else if (left == 2) {
    unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    if (pad) out += "=";
  }
  return out;
}

}  // namespace tarvo
