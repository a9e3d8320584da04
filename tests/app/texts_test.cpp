/*
 * Checks which text each language mode picks, and the application title for English and unset.
 */
#include "protocol/texts.h"

#include <gtest/gtest.h>

#include "session/session.h"

namespace tarvo {
namespace {

TEST(TextsTest, LanguageModesPickTheirText) {
  EXPECT_EQ(PickText(kLangEnglish, "Connected", "连接成功"), "Connected");
  EXPECT_EQ(PickText(kLangTraditional, "Connected", "连接成功"), "連接成功");
  EXPECT_EQ(PickText(kLangSimplified, "Connected", "连接成功"), "连接成功");
  // Modes other than English and Traditional, even an unknown 7, give the simplified argument.
  EXPECT_EQ(PickText(kLangUnset, "Connected", "连接成功"), "连接成功");
  EXPECT_EQ(PickText(7, "Connected", "连接成功"), "连接成功");
  EXPECT_EQ(ApplicationTitle(kLangEnglish), "Tarvo Network Game Client v19.9");
  EXPECT_EQ(ApplicationTitle(kLangUnset), "塔沃加速器（星耀）静态 v19.9");
}

}  // namespace
}  // namespace tarvo
