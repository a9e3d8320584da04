/*
 * Translates link phases and dial errors to and from the words used on the bus with the helper.
 * Two fixed tables are searched linearly in both directions. Each lookup falls back to a default
 * when nothing matches: LinkPhase::Unknown or "unknown" for phases, and DialError::Other or
 * "other" for errors.
 */
#include "platform/helper_client/helper_link_words.h"

#include <utility>

namespace tarvo::helper {
namespace {

// Each word must stay unique in its table and each value must appear once, because WordOf and
// ValueOf return the first match and a duplicate would hide the later entry.
constexpr std::pair<LinkPhase, std::string_view> kPhaseWords[] = {
    {LinkPhase::Preparing, "preparing"},
    {LinkPhase::Reaching, "reaching"},
    {LinkPhase::Authenticating, "authenticating"},
    {LinkPhase::Up, "up"},
    {LinkPhase::Ended, "ended"},
    {LinkPhase::Failed, "failed"},
    {LinkPhase::Unknown, "unknown"},
};

constexpr std::pair<DialError, std::string_view> kErrorWords[] = {
    {DialError::None, "none"},
    {DialError::InvalidProfile, "invalid-profile"},
    {DialError::InvalidName, "invalid-name"},
    {DialError::ProfileExists, "profile-exists"},
    {DialError::NoSuchLink, "no-such-link"},
    {DialError::LinkClosed, "link-closed"},
    {DialError::CannotWriteProfile, "cannot-write-profile"},
    {DialError::NoSuchProfile, "no-such-profile"},
    {DialError::HungUpHere, "hung-up-here"},
    {DialError::ProgramsUnavailable, "programs-unavailable"},
    {DialError::AuthenticationRefused, "authentication-refused"},
    {DialError::NoProtocols, "no-protocols"},
    {DialError::NoAddressYet, "no-address-yet"},
    {DialError::LoopbackDetected, "loopback-detected"},
    {DialError::AlreadyDialling, "already-dialling"},
    {DialError::ServerUnreachable, "server-unreachable"},
    {DialError::ServerNameNotResolved, "server-name-not-resolved"},
    {DialError::ServerNotAuthenticated, "server-not-authenticated"},
    {DialError::CredentialsMissing, "credentials-missing"},
    {DialError::RuntimeFolderTooLong, "runtime-folder-too-long"},
    {DialError::Other, "other"},
};

// The array is taken by reference so that n is deduced from the table itself.
template <class Value, std::size_t n>
std::string_view WordOf(const std::pair<Value, std::string_view> (&words)[n], Value value,
                        std::string_view otherwise) {
  for (const auto& [known, word] : words)
    if (known == value) return word;
  return otherwise;
}

template <class Value, std::size_t n>
Value ValueOf(const std::pair<Value, std::string_view> (&words)[n], std::string_view word,
              Value otherwise) {
  // Matching is exact and case-sensitive: "Up" decodes to the fallback, not to LinkPhase::Up.
  for (const auto& [value, known] : words)
    if (known == word) return value;
  return otherwise;
}

}  // namespace

std::string_view LinkPhaseWord(LinkPhase phase) {
  // The fallback word is the table's own word for Unknown, so a phase missing from the table
  // encodes the same as Unknown.
  return WordOf(kPhaseWords, phase, "unknown");
}

LinkPhase LinkPhaseOfWord(std::string_view word) {
  return ValueOf(kPhaseWords, word, LinkPhase::Unknown);
}

std::string_view DialErrorWord(DialError error) {
  return WordOf(kErrorWords, error, "other");
}

DialError DialErrorOfWord(std::string_view word) {
  // For example, "no-such-link" gives DialError::NoSuchLink, while a word the table does not hold
  // gives DialError::Other.
  return ValueOf(kErrorWords, word, DialError::Other);
}

}  // namespace tarvo::helper
