/*
 * Tests ReplaceText options, space stripping and trimming, comparisons that ignore case, and the
 * ranges ParseInt32 and ParseHex32 accept. It also covers UTF-16 length and ordering,
 * ToTraditional's character-by-character mapping that keeps the length, and GBK conversion both
 * ways, with invalid bytes and unknown code pages.
 */
#include <gtest/gtest.h>

#include "util/chinese.h"
#include "util/codepage.h"
#include "util/text.h"
#include "wine.h"

namespace tarvo {
namespace {

TEST(TextTest, ReplaceAndStrip) {
  EXPECT_EQ(ReplaceText("a b c", " ", "", {.replaceAll = true}), "abc");
  // The default options replace only the first match.
  EXPECT_EQ(ReplaceText("a b c", " ", "", {}), "ab c");
  EXPECT_EQ(ReplaceText("AxAxa", "a", "-", {.replaceAll = true, .ignoreCase = true}), "-x-x-");
  // An empty search text leaves the input unchanged.
  EXPECT_EQ(ReplaceText("abc", "", "x", {.replaceAll = true}), "abc");
  EXPECT_EQ(StripSpaces("192.168.  1.  1"), "192.168.1.1");
  // Only spaces are removed; the tab stays.
  EXPECT_EQ(StripSpaces(" a\tb "), "a\tb");
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
}

TEST(TextTest, CaseInsensitiveComparison) {
  EXPECT_TRUE(EqualsIgnoreCase("HongKong", "hongkong"));
  EXPECT_TRUE(EqualsIgnoreCase("香港A", "香港a"));
  EXPECT_FALSE(EqualsIgnoreCase("香港", "香"));
  EXPECT_TRUE(ContainsIgnoreCase("http://x/#webgamejqid=1", "WebGameJqId"));
  EXPECT_TRUE(ContainsIgnoreCase("剩余天数:3", "剩余天数"));
}

TEST(TextTest, Numbers) {
  EXPECT_EQ(ParseInt32("42"), 42);
  EXPECT_EQ(ParseInt32("  -7"), -7);
  EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
  // One past the largest 32-bit int does not parse.
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(ParseInt32(""), std::nullopt);
  EXPECT_EQ(ParseInt32("1a"), std::nullopt);
  // Leading spaces are accepted, but a trailing space is not.
  EXPECT_EQ(ParseInt32("3 "), std::nullopt);
  EXPECT_EQ(ParseHex32("0000000C"), 12u);
  EXPECT_EQ(ParseHex32("ffffffff"), 0xffffffffu);
  EXPECT_EQ(ParseHex32("g"), std::nullopt);
}

TEST(TextTest, Utf16OrderAndLength) {
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("中文"), 2u);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);  // a surrogate pair
  EXPECT_LT(CompareUtf16("ab", "abc"), 0);
  EXPECT_GT(CompareUtf16("b", "abc"), 0);
  EXPECT_EQ(CompareUtf16("中", "中"), 0);
  // U+FF21 sorts after a surrogate pair in code points but before it in UTF-16 units.
  EXPECT_GT(CompareUtf16("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"), 0);
}

TEST(ToTraditionalTest, ConvertsCharacterByCharacterKeepingTheLength) {
  // Wine (8) leaves every character as it is for LCMAP_TRADITIONAL_CHINESE; Windows maps them.
  if (testing::UnderWine()) GTEST_SKIP() << "Wine does not map simplified to traditional Chinese";
  EXPECT_EQ(ToTraditional("Hello, world 123"), "Hello, world 123");
  EXPECT_EQ(ToTraditional(""), "");
  struct Case {
    std::string simplified, traditional;
  } cases[] = {
      {"简体中文", "簡體中文"},         {"连接成功", "連接成功"}, {"不支持", "不支持"},
      {"剩余天数", "剩余天數"},  // 余 is also a traditional character on its own
      {"请先关闭测速", "請先關閉測速"},
  };
  for (const Case& c : cases) {
    std::string converted = ToTraditional(c.simplified);
    EXPECT_EQ(converted, c.traditional);
    // Lengths are compared in UTF-16 units, one unit per character here.
    EXPECT_EQ(Utf16Length(converted), Utf16Length(c.simplified));
  }
}

TEST(CodePageTest, GbkBothWaysAndInvalidBytes) {
  std::string gbk = EncodeCodePage("香港一区", "GBK");
  // Each of the four Chinese characters takes two bytes in GBK.
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(DecodeCodePage(gbk, "GBK"), "香港一区");
  std::string broken = DecodeCodePage(std::string("ok\x81\xff\x81", 5), "GBK");
  EXPECT_EQ(broken.substr(0, 2), "ok");
  // Invalid bytes decode to U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_NE(broken.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(DecodeCodePage("plain ascii", "GBK"), "plain ascii");
  EXPECT_THROW(DecodeCodePage("x", "no-such-code-page"), std::invalid_argument);
  EXPECT_TRUE(IsKnownCodePage("GBK"));
  EXPECT_FALSE(IsKnownCodePage("no-such-code-page"));
}

}  // namespace
}  // namespace tarvo
