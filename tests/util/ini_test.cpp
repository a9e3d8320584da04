/*
 * Tests IniDocument::Parse. It covers CR, LF and CRLF line ends, trimming of section names, keys
 * and values, and comment lines. It also checks that lines without '=' and entries before the
 * first section are dropped. Section order must be kept, and lookups must ignore case and return
 * the first match. Empty, degenerate and very large texts must parse.
 */
#include "util/ini.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(IniTest, LineEndsTrimmingCommentsAndOrder) {
  // A lone "\r" ends a line too; the key ahead of any section is dropped.
  IniDocument ini = IniDocument::Parse(
      "ignored=before any section\r\n"
      "  [ 香港 ]  \r"
      "; a comment\n"
      "\n"
      "  线路1 =  abc , 1 \r\n"
      "no equals sign\n"
      "线路2=x=y\n"
      "[Japan]\n"
      "[empty]\n"
      "Tokyo=1\n");
  ASSERT_EQ(ini.SectionNames(), (std::vector<std::string>{"香港", "Japan", "empty"}));
  const IniSection* hk = ini.FindSection("香港");
  ASSERT_NE(hk, nullptr);
  ASSERT_EQ(hk->entries.size(), 2u);
  EXPECT_EQ(hk->entries[0].key, "线路1");
  EXPECT_EQ(hk->entries[0].value, "abc , 1");
  // Only the first '=' splits a line, so the value keeps the rest.
  EXPECT_EQ(hk->entries[1].value, "x=y");
  EXPECT_TRUE(ini.FindSection("Japan")->entries.empty());
  EXPECT_EQ(ini.ReadString("EMPTY", "tokyo"), "1");
}

TEST(IniTest, LookupsIgnoreCaseAndReturnTheFirstMatch) {
  // The sections and the keys are both duplicated apart from case, so the first of each must win.
  IniDocument ini = IniDocument::Parse("[Area]\nLine=first\nline=second\n[AREA]\nLine=other\n");
  EXPECT_EQ(ini.ReadString("area", "LINE"), "first");
  EXPECT_EQ(ini.FindSection("aReA")->entries.size(), 2u);
  EXPECT_EQ(ini.ReadString("missing", "Line"), "");
  EXPECT_EQ(ini.ReadString("Area", "missing"), "");
}

TEST(IniTest, EmptyAndHugeTexts) {
  EXPECT_TRUE(IniDocument::Parse("").Empty());
  // A lone "[" makes no section.
  EXPECT_TRUE(IniDocument::Parse("\r\n\r\n;x\n[").Empty());
  std::string big = "[big]\n";
  for (int i = 0; i < 200000; ++i) big += "k" + std::to_string(i) + "=v\n";
  EXPECT_EQ(IniDocument::Parse(big).FindSection("big")->entries.size(), 200000u);
  std::string noise(1 << 20, '\0');
  // A megabyte of NUL bytes gives no sections.
  EXPECT_TRUE(IniDocument::Parse(noise).Empty());
}

}  // namespace
}  // namespace tarvo
