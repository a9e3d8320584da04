#include "util/split.h"

namespace tarvo {

namespace {

// Calls `keep(piece)` for each piece of `text` by the rule, in order, and stops after `limit`
// pieces: the text beyond the last piece kept is never scanned, so a large reply cut into a few
// slots costs only what those slots hold.
template <typename Keep>
void ForEachPiece(std::string_view text, std::string_view separator, std::size_t limit, Keep keep) {
  if (limit == 0) return;
  if (separator.empty()) {  // an empty separator never occurs
    keep(text);
    return;
  }
  std::size_t kept = 0;
  std::string_view rest = text;
  for (auto at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
    if (at > 0) {
      keep(rest.substr(0, at));
      if (++kept == limit) return;
    }
    rest.remove_prefix(at + separator.size());
  }
  keep(rest);  // kept even when empty
}

template <std::size_t N>
std::array<std::string, N> SplitFixed(std::string_view text, std::string_view separator) {
  std::array<std::string, N> out;
  std::size_t slot = 0;
  ForEachPiece(text, separator, N, [&](std::string_view piece) { out[slot++] = piece; });
  return out;
}

}  // namespace

std::vector<std::string> SplitPieces(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  ForEachPiece(text, separator, static_cast<std::size_t>(-1),
               [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

std::vector<std::string> SplitSlots(std::string_view text, std::string_view separator,
                                    std::size_t slots) {
  std::vector<std::string> pieces;
  pieces.reserve(slots);
  ForEachPiece(text, separator, slots, [&](std::string_view piece) { pieces.emplace_back(piece); });
  pieces.resize(slots);
  return pieces;
}

std::array<std::string, 5> Split5(std::string_view text, std::string_view separator) {
  return SplitFixed<5>(text, separator);
}

std::array<std::string, 10> Split10(std::string_view text, std::string_view separator) {
  return SplitFixed<10>(text, separator);
}

}  // namespace tarvo
