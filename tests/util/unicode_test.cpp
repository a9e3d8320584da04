// UTF-8 read a code point at a time, and case folding, alike on Linux and Windows.
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/text.h"

namespace tarvo {
namespace {

// Each ill-formed piece is one replacement (-1), cut at its longest well-formed start.
TEST(UnicodeTest, CodePointsAndIllFormedPieces) {
  // Each case gives the code points read from a byte string, with -1 for each ill-formed piece.
  struct Case {
    const char* name;
    std::string utf8;
    std::vector<int32_t> code_points;
  } cases[] = {
      {"ASCII and Chinese", "a\xE4\xB8\xAD", {'a', 0x4E2D}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"overlong two bytes", "\xC0\x80", {-1, -1}},
      {"overlong three bytes", "\xE0\x80\x80", {-1, -1, -1}},
      {"surrogate", "\xED\xA0\x80", {-1, -1, -1}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {-1, -1, -1, -1}},
      {"cut short", "\xE4\xB8", {-1}},
      {"cut short, then ASCII", "\xF0\x9F\x98x", {-1, 'x'}},
      {"lone continuation", "\x80z", {-1, 'z'}},
      {"invalid lead", "\xFF\xF5", {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> read;
    // NextCodePoint advances pos past what it read, so the loop ends once all the bytes are
    // consumed.
    for (std::size_t pos = 0; pos < c.utf8.size();) read.push_back(NextCodePoint(c.utf8, pos));
    EXPECT_EQ(read, c.code_points);
  }
}

TEST(UnicodeTest, WrittenBackAsRead) {
  for (char32_t code_point : {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600', U'\U0010FFFF'}) {
    std::string utf8;
    AppendUtf8(utf8, code_point);
    std::size_t pos = 0;
    EXPECT_EQ(NextCodePoint(utf8, pos), static_cast<int32_t>(code_point));
    // Reading stops exactly at the end, so AppendUtf8 wrote no extra bytes.
    EXPECT_EQ(pos, utf8.size());
  }
}

TEST(UnicodeTest, CaseIgnoredBeyondAscii) {
  EXPECT_EQ(FoldCase("HeLLo"), "hello");
  // Folding covers Latin-1 letters and Greek, and leaves Chinese unchanged.
  EXPECT_EQ(FoldCase("ÀÉÎ"), FoldCase("àéî"));
  EXPECT_EQ(FoldCase("ΑΒΓ"), "αβγ");
  EXPECT_EQ(FoldCase("香港"), "香港");
  // An invalid byte folds to U+FFFD.
  EXPECT_EQ(FoldCase("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_TRUE(EqualsIgnoreCase("Ünïcode", "üNÏCODE"));
  EXPECT_TRUE(ContainsIgnoreCase("Große Welt", "GROßE"));
}

}  // namespace
}  // namespace tarvo
