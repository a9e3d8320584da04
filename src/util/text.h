#pragma once
// Small text helpers shared by the parsers and controllers. Text is UTF-8 unless said otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

struct ReplaceFlags {
  bool replaceAll = false;
  bool ignoreCase = false;  // ASCII letters
};

// `text` with `from` replaced by `to` (first occurrence, or all with replaceAll).
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to,
                        ReplaceFlags flags);

// Removes every U+0020; tabs and other white space stay.
std::string StripSpaces(std::string_view text);

// Removes leading and trailing blanks: every character up to U+0020 (controls included).
std::string Trim(std::string_view text);
std::string_view TrimView(std::string_view text);

std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);  // Unicode simple case folding
bool ContainsIgnoreCase(std::string_view text, std::string_view part);  // Unicode case folding
bool IsAsciiAlnum(std::string_view text);  // every character in A-Z, a-z, 0-9 (true when empty)

// Decimal integer, read strictly: optional blanks
// in front, an optional sign, digits, nothing after; 32-bit range. Empty when it is not one.
std::optional<int32_t> ParseInt32(std::string_view text);
// Same, hexadecimal digits (an optional "$" or "0x" prefix is accepted).
std::optional<uint32_t> ParseHex32(std::string_view text);

// UTF-16 view of UTF-8 text: its length in code units and an ordinal comparison by code units
// (negative, zero, positive), a shorter text before a longer one that begins with it.
std::size_t Utf16Length(std::string_view utf8);
int CompareUtf16(std::string_view a, std::string_view b);

// Replaces byte sequences that are not valid UTF-8 by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace tarvo
