#pragma once
// The splitting rule every reply and table parser depends on:
// empty pieces are dropped, the remainder after the last separator is kept even when empty,
// and only the first `slots` pieces are returned (missing slots are empty text).
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// All pieces of `text` by the rule above, without a slot limit.
std::vector<std::string> SplitPieces(std::string_view text, std::string_view separator);

// Fills `slots` texts; slots beyond the pieces found are empty.
std::vector<std::string> SplitSlots(std::string_view text, std::string_view separator,
                                    std::size_t slots);

std::array<std::string, 5> Split5(std::string_view text, std::string_view separator);
std::array<std::string, 10> Split10(std::string_view text, std::string_view separator);

}  // namespace tarvo
