#pragma once
// How a link's phase and a dial's failure travel on the helper's bus: as words, the same at both
// ends (tarvo-helper and the front ends' helper dialer).
#include <string_view>

#include "platform/dialer.h"

namespace tarvo::helper {

// "preparing", "reaching", "authenticating", "up", "ended", "failed" or "unknown".
std::string_view LinkPhaseWord(LinkPhase phase);
// LinkPhase::Unknown for a word that names no phase.
LinkPhase LinkPhaseOfWord(std::string_view word);

// "none", "authentication-refused", "server-unreachable", ... one word for each DialError.
std::string_view DialErrorWord(DialError error);
// DialError::Other for a word that names no failure.
DialError DialErrorOfWord(std::string_view word);

}  // namespace tarvo::helper
