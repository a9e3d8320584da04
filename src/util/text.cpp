/*
 * Text helpers over UTF-8 byte strings. When every byte is ASCII, the code takes byte-level fast
 * paths. Other text goes through NextCodePoint, either to FoldCase for comparisons that ignore
 * case, or through Utf16Reader to count and order text by UTF-16 code units. The number parsers
 * accept only a whole string of digits and report anything else as an empty optional.
 */
#include "util/text.h"

#include "util/unicode.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarvo {

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns the first index at or after `from` where `part` matches, with A-Z folded to a-z. An
// empty `part` matches at `from` itself while from <= text.size().
std::size_t FindAsciiIgnoreCase(std::string_view text, std::string_view part, std::size_t from) {
  if (part.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + part.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < part.size() && match; ++j)
      match = LowerAscii(text[i + j]) == LowerAscii(part[j]);
    if (match) return i;
  }
  return std::string_view::npos;
}

// Next UTF-16 code unit sequence of a UTF-8 text; invalid bytes count as U+FFFD.
struct Utf16Reader {
  std::string_view text;
  std::size_t pos = 0;
  // Zero doubles as "nothing pending", because a low surrogate is never zero.
  char16_t pending = 0;  // low surrogate still to deliver

  bool Next(char16_t& unit) {
    if (pending) {
      unit = pending;
      pending = 0;
      return true;
    }
    if (pos >= text.size()) return false;
    int32_t cp = NextCodePoint(text, pos);
    if (cp < 0) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      // 0xD7C0 is 0xD800 minus (0x10000 >> 10). For U+1F600 this gives 0xD7C0 + 0x7D = 0xD83D, and
      // pending becomes 0xDC00 | 0x200 = 0xDE00.
      unit = static_cast<char16_t>(0xD7C0 + (cp >> 10));  // the lead surrogate
      pending = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      unit = static_cast<char16_t>(cp);
    }
    return true;
  }
};

}  // namespace

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to,
                        ReplaceFlags flags) {
  // An empty `from` would match at every position, so the text comes back unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // ignoreCase folds only A-Z; any other letters must match byte for byte.
    std::size_t at = flags.ignoreCase ? FindAsciiIgnoreCase(text, from, pos) : text.find(from, pos);
    if (at == std::string_view::npos) break;
    out.append(text.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
    if (!flags.replaceAll) break;
  }
  // This appends the text after the last replacement, or the whole text when nothing matched.
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string StripSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string_view TrimView(std::string_view text) {
  // Bytes up to 0x20 include tab, CR, LF and NUL. Bytes of multibyte UTF-8 sequences are 0x80 or
  // above, so they are never trimmed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding A-Z never changes the length, so the sizes can be compared before the characters.
  if (IsAscii(a) && IsAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return LowerAscii(x) == LowerAscii(y);
           });
  }
  return FoldCase(a) == FoldCase(b);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  if (IsAscii(text) && IsAscii(part))
    return FindAsciiIgnoreCase(text, part, 0) != std::string_view::npos;
  return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

bool IsAsciiAlnum(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The stop at 2147483648 keeps long digit strings from overflowing int64 and still lets
    // "-2147483648" through. The same value with no sign or with "+" fails the range check below.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<uint32_t> ParseHex32(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '$') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  // At most 8 digits means value * 16 never overflows 32 bits.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int digit = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// A code point above U+FFFF counts as two units, so "a" followed by U+1F600 has length 3.
std::size_t Utf16Length(std::string_view utf8) {
  Utf16Reader reader{utf8};
  std::size_t n = 0;
  char16_t unit;
  while (reader.Next(unit)) ++n;
  return n;
}

int CompareUtf16(std::string_view a, std::string_view b) {
  // For ASCII, byte order equals UTF-16 order. The sign of compare() is reduced to -1, 0 or 1.
  if (IsAscii(a) && IsAscii(b)) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  Utf16Reader ra{a}, rb{b};
  for (;;) {
    char16_t ua, ub;
    bool ha = ra.Next(ua), hb = rb.Next(ub);
    // When one text runs out first, it is the shorter prefix and sorts first.
    if (!ha || !hb) return ha ? 1 : (hb ? -1 : 0);
    // This is code-unit order, not code-point order: U+FF21 (0xFF21) sorts after U+1F600 (lead
    // unit 0xD83D).
    if (ua != ub) return ua < ub ? -1 : 1;
  }
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    // NextCodePoint always moves `pos` at least one byte, so the loop ends. Each ill-formed piece
    // becomes exactly one EF BF BD.
    if (NextCodePoint(bytes, pos) < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(bytes.substr(start, pos - start));
  }
  return out;
}

}  // namespace tarvo
