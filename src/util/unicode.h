#pragma once
// The few Unicode services the core needs: UTF-8 read one code point at a time and written back,
// and full case folding for comparisons that ignore letter case. Case folding comes from the
// system's Unicode library (ICU on Linux, the Windows locale API on Windows).
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo {

// The code point of the UTF-8 sequence at `pos`, moving `pos` past it; -1 for an ill-formed
// sequence, when `pos` moves past its longest well-formed start (at least one byte), so that
// each ill-formed piece is read as one replacement character.
int32_t NextCodePoint(std::string_view utf8, std::size_t& pos);
// `code_point` (at most U+10FFFF, not a surrogate) appended as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

// `utf8` with every letter case-folded (ill-formed pieces read as U+FFFD), as UTF-8.
std::string FoldCase(std::string_view utf8);

}  // namespace tarvo
