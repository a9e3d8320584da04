#include "util/split.h"

#include <algorithm>

namespace tarvo {

std::vector<std::string> SplitPieces(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {  // an empty separator never occurs
    pieces.emplace_back(text);
    return pieces;
  }
  std::string_view rest = text;
  for (auto at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
    if (at > 0) pieces.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
  }
  pieces.emplace_back(rest);  // kept even when empty
  return pieces;
}

std::vector<std::string> SplitSlots(std::string_view text, std::string_view separator,
                                    std::size_t slots) {
  std::vector<std::string> pieces = SplitPieces(text, separator);
  pieces.resize(slots);
  return pieces;
}

namespace {
template <std::size_t N>
std::array<std::string, N> SplitFixed(std::string_view text, std::string_view separator) {
  std::array<std::string, N> out;
  std::vector<std::string> pieces = SplitPieces(text, separator);
  std::move(pieces.begin(), pieces.begin() + std::min(N, pieces.size()), out.begin());
  return out;
}
}  // namespace

std::array<std::string, 5> Split5(std::string_view text, std::string_view separator) {
  return SplitFixed<5>(text, separator);
}

std::array<std::string, 10> Split10(std::string_view text, std::string_view separator) {
  return SplitFixed<10>(text, separator);
}

}  // namespace tarvo
