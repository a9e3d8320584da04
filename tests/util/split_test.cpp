/*
 * Tests SplitPieces and its fixed-slot forms. Empty pieces at the start and in the middle are
 * dropped, a trailing empty piece is kept, and an empty text gives one empty piece. An empty or
 * absent separator leaves the text whole. SplitSlots, Split5 and Split10 must equal the first
 * pieces of the full cut, with empty strings filling any slots left over.
 */
#include "util/split.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

struct SplitCase {
  std::string text, separator;
  std::vector<std::string> pieces;
};

TEST(SplitTest, PiecesFollowTheSplittingRule) {
  const SplitCase cases[] = {
      {"a||b", "|", {"a", "b"}},
      {"(x)", "(", {"x)"}},
      {"a|", "|", {"a", ""}},
      {"|a|b", "|", {"a", "b"}},
      {"1.2.3.4-5.6.7.8", "-", {"1.2.3.4", "5.6.7.8"}},
      {"", "|", {""}},
      {"no separator", "|", {"no separator"}},
      {"a::b::", "::", {"a", "b", ""}},
      {"a:b", ":::", {"a:b"}},
      {"abc", "", {"abc"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitPieces(c.text, c.separator), c.pieces) << c.text;
}

TEST(SplitTest, Split5KeepsTheFirstFiveAndLeavesTheRestEmpty) {
  auto two = Split5("1.2.3.4-5.6.7.8", "-");
  EXPECT_EQ(two[0], "1.2.3.4");
  EXPECT_EQ(two[1], "5.6.7.8");
  EXPECT_EQ(two[2], "");
  EXPECT_EQ(two[4], "");

  auto seven = Split5("1|2|3|4|5|6|7", "|");
  EXPECT_EQ(seven, (std::array<std::string, 5>{"1", "2", "3", "4", "5"}));

  auto whole = Split5("nothing to cut", ",");
  EXPECT_EQ(whole[0], "nothing to cut");
  EXPECT_EQ(whole[1], "");

  auto empty = Split10("", "|");
  for (const auto& slot : empty) EXPECT_EQ(slot, "");
}

TEST(SplitTest, Split10KeepsTenPieces) {
  auto pieces = Split10("a|b|c|d|e|f|g|h|i|j|k|l", "|");
  EXPECT_EQ(pieces[9], "j");
  // The empty piece between the commas is skipped, so "y" takes the second slot and the third is
  // filled with an empty string.
  EXPECT_EQ(SplitSlots("x,,y", ",", 3), (std::vector<std::string>{"x", "y", ""}));
}

TEST(SplitTest, SlotsHoldTheFirstPiecesOfTheWholeCut) {
  // Cutting stops once the slots are full; the slots must still be exactly the first pieces of
  // the whole cut, empty pieces skipped and the remainder kept, whatever the slot count.
  std::string many;
  // Multiples of 3 are followed by "||", so the text begins "0||1|2|3||".
  for (int i = 0; i < 30; ++i) many += std::to_string(i) + (i % 3 ? "|" : "||");
  const std::pair<std::string, std::string> texts[] = {
      {many, "|"},        {many + "tail", "|"},    {"||||a||||", "|"}, {"aaaa", "aa"},
      {"aaaaa", "aa"},    {"a::b:::c::::d", "::"}, {"x|y|", "|"},      {"", "|"},
      {"1|2|3|4|5", "|"}, {"1|2|3|4|5|", "|"},     {"1|2|3|4||", "|"}, {"abc", ""},
  };
  for (const auto& [text, separator] : texts) {
    std::vector<std::string> whole = SplitPieces(text, separator);
    for (std::size_t slots = 0; slots <= 12; ++slots) {
      // The whole cut is truncated or padded with empty strings, so 0 slots expects an empty
      // vector.
      std::vector<std::string> expected = whole;
      expected.resize(slots);
      EXPECT_EQ(SplitSlots(text, separator, slots), expected) << text << " into " << slots;
    }
    auto five = Split5(text, separator);
    auto ten = Split10(text, separator);
    EXPECT_EQ(std::vector<std::string>(five.begin(), five.end()), SplitSlots(text, separator, 5))
        << text;
    EXPECT_EQ(std::vector<std::string>(ten.begin(), ten.end()), SplitSlots(text, separator, 10))
        << text;
  }
}

}  // namespace
}  // namespace tarvo
