// The words a link's phase and a dial's failure travel as between tarvo-helper and the front
// ends: one word each, read back as the same value.
#include "platform/helper_client/helper_link_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvo::helper {
namespace {

TEST(HelperLinkWordsTest, EveryPhaseAndFailureHasAWordOfItsOwnThatReadsBack) {
  std::set<std::string> words;
  for (LinkPhase phase : {LinkPhase::Preparing, LinkPhase::Reaching, LinkPhase::Authenticating,
                          LinkPhase::Up, LinkPhase::Ended, LinkPhase::Failed, LinkPhase::Unknown}) {
    EXPECT_EQ(LinkPhaseOfWord(LinkPhaseWord(phase)), phase) << LinkPhaseWord(phase);
    EXPECT_TRUE(words.insert(std::string(LinkPhaseWord(phase))).second) << LinkPhaseWord(phase);
  }
  words.clear();
  for (int i = 0; i <= static_cast<int>(DialError::Other); ++i) {
    const auto failure = static_cast<DialError>(i);
    EXPECT_EQ(DialErrorOfWord(DialErrorWord(failure)), failure) << DialErrorWord(failure);
    EXPECT_TRUE(words.insert(std::string(DialErrorWord(failure))).second) << DialErrorWord(failure);
  }
  EXPECT_EQ(LinkPhaseWord(LinkPhase::Up), "up");
  EXPECT_EQ(DialErrorWord(DialError::AuthenticationRefused), "authentication-refused");
}

TEST(HelperLinkWordsTest, AWordFromAnotherVersionReadsAsNothingKnown) {
  EXPECT_EQ(LinkPhaseOfWord("connected"), LinkPhase::Unknown);
  EXPECT_EQ(LinkPhaseOfWord(""), LinkPhase::Unknown);
  EXPECT_EQ(DialErrorOfWord("691"), DialError::Other);
}

}  // namespace
}  // namespace tarvo::helper
