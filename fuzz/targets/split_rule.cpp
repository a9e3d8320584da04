// The splitting rule: for any text and separator, the pieces before the last are never empty
// and hold no separator, the fixed-slot forms agree with the full split, and nothing is made up.
#include "support/fuzz_support.h"
#include "util/split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  std::string separator = parts.Next();
  std::string text = parts.Next();

  std::vector<std::string> pieces = SplitPieces(text, separator);
  fuzz::Require(!pieces.empty(), "the remainder is always a piece");
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    total += pieces[i].size();
    if (i + 1 == pieces.size() || separator.empty()) continue;
    fuzz::Require(!pieces[i].empty(), "only the remainder may be empty");
    fuzz::Require(pieces[i].find(separator) == std::string::npos, "a piece holds no separator");
  }
  fuzz::Require(total <= text.size(), "pieces come from the text");

  auto five = Split5(text, separator);
  auto ten = Split10(text, separator);
  std::vector<std::string> slots = SplitSlots(text, separator, 7);
  fuzz::Require(slots.size() == 7, "SplitSlots fills every slot");
  for (std::size_t i = 0; i < 10; ++i) {
    const std::string expected = i < pieces.size() ? pieces[i] : std::string();
    fuzz::Require(ten[i] == expected, "Split10 is the first ten pieces");
    if (i < 5) fuzz::Require(five[i] == expected, "Split5 is the first five pieces");
    if (i < 7) fuzz::Require(slots[i] == expected, "SplitSlots is the first pieces");
  }
  return 0;
}
