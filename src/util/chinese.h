#pragma once
#include <string>
#include <string_view>

namespace tarvo {

// Simplified Chinese characters replaced by their traditional forms, one character at a time
// ("Hans-Hant"); characters without a traditional form of the same UTF-16 length, ASCII
// included, stay. The result has the input's UTF-16 length. Thread-safe.
std::string ToTraditional(std::string_view text);

}  // namespace tarvo
