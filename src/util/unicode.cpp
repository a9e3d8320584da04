/*
 * Reads UTF-8 one code point at a time and writes code points back as UTF-8. Reading rejects
 * overlong forms, surrogates and values above U+10FFFF by narrowing the second byte's range per
 * lead byte.
 */
#include "util/unicode.h"

namespace tarvo {

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Well-formed UTF-8 byte sequences, as the Unicode standard lists them: the second byte's range
// depends on the first (no overlong forms, no surrogates, nothing above U+10FFFF).
int32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  // `pos` must be below utf8.size(), because the lead byte is read unchecked. One byte is always
  // consumed, so a bad lead such as 0x80 or 0xC0 returns -1 one byte further on.
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int more = 0;
  int32_t code_point = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 0; i < more; ++i) {
    if (pos >= utf8.size()) return -1;
    const unsigned char next = byte(pos);
    // A failing byte is not consumed, so it starts the next read. For example, E2 82 41 returns -1
    // with `pos` on the 0x41.
    if (i == 0 ? (next < low || next > high) : !IsContinuation(next)) return -1;
    code_point = (code_point << 6) | (next & 0x3F);
    ++pos;
  }
  return code_point;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  const auto put = [&out](uint32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // U+20AC takes this branch and gives E2 82 AC.
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

}  // namespace tarvo
