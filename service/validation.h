#pragma once
// Shapes of the values the service stores and sends, checked where they enter (a request, an
// operator's command) so that nothing stored can break a reply's format.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::service {

inline constexpr std::size_t kMaxAccountNameLength = 32;
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 64;
inline constexpr std::size_t kMaxContactLength = 128;
inline constexpr std::size_t kMinCardNumberLength = 18;
inline constexpr std::size_t kMinCardPasswordLength = 12;
inline constexpr std::size_t kMaxCardFieldLength = 32;

// 1-32 characters of A-Z, a-z, 0-9.
bool IsAccountName(std::string_view text);
// A password the service accepts for a new account: 6-64 characters, no control characters.
bool IsAcceptablePassword(std::string_view text);
// Four decimal numbers 0-255 joined by ".", without leading zeros.
bool IsDottedIPv4(std::string_view text);
// A dotted IPv4 mask whose one bits are contiguous from the top.
bool IsNetmask(std::string_view text);
// A dotted IPv4 address or a host name of [A-Za-z0-9.-] that starts with a letter or digit.
bool IsServerAddress(std::string_view text);
// An area or line name: 1-64 characters of valid UTF-8 with no control characters, no blanks at
// either end, not starting with "[" or ";"; line names (`key`) also without "=".
bool IsCatalogueName(std::string_view text, bool key);
// A route-set name as game pages send it back in their links: 1-32 of [A-Za-z0-9_.-].
bool IsRouteSetName(std::string_view text);
// A game name, line area or zone carried in a game page link: 1-32 characters of valid UTF-8
// without blanks, control characters or any of # = " , ' & < > %.
bool IsGameLinkText(std::string_view text);
// A line's account-group mark: empty or 1-3 decimal digits.
bool IsLineMark(std::string_view text);
// Printable ASCII without blanks, 1 to `maxLength` characters (issued dial-up names, prefixes,
// card numbers and passwords).
bool IsPrintableToken(std::string_view text, std::size_t maxLength);
// Text a client may leave in a contact field: valid UTF-8, no control characters, bounded.
bool IsContactText(std::string_view text);

}  // namespace tarvo::service
