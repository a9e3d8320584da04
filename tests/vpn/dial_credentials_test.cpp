/*
 * Tests the two ways the dial's user name and password are found: CredentialsByMark for line marks
 * that need no service query, and InterpretCredentialReply for the text the credential query
 * returns. The fixture loads the example deployment from the source tree and gives the session one
 * fixed account. Every expected value is built from that account and from the deployment's prefix,
 * separators, token and scramble settings, so the tests follow whatever the example file holds.
 */
#include "vpn/dial_credentials.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/base64.h"
#include "util/scramble.h"

namespace tarvo {
namespace {

class DialCredentialsTest : public ::testing::Test {
 protected:
  DialCredentialsTest()
      : deployment(LoadDeployment(testing::SourcePath("config/deploy.example.ini"))) {
    session.account.userName = "player1";
    session.account.password = "Secret2026";
  }
  // Base64 applied twice, the form in which a reply carries a user name (the U piece).
  std::string Twice(const std::string& text) { return Base64Encode(Base64Encode(text)); }

  Deployment deployment;
  Session session;
};

TEST_F(DialCredentialsTest, MarksThatNeedNoQuery) {
  using Expected = std::optional<DialCredentials>;
  struct Case {
    const char* mark;
    Expected credentials;
  };
  const std::string prefixed = deployment.prefixP;
  // Only the exact marks 1 and 3 to 7 give credentials; 2, 8, the empty mark, two digits and a
  // leading space all give nullopt, which leaves the choice to the service's reply. For example,
  // mark 5 gives the prefix, "5", a backslash and "player1", with the account's own password.
  const Case cases[] = {
      {"1", DialCredentials{"player1", "Secret2026", true}},
      {"3", DialCredentials{prefixed + "3\\player1", "Secret2026", true}},
      {"4", DialCredentials{prefixed + "4\\player1", "Secret2026", true}},
      {"5", DialCredentials{prefixed + "5\\player1", "Secret2026", true}},
      {"6", DialCredentials{prefixed + "6\\player1", "Secret2026", true}},
      {"7", DialCredentials{prefixed + "7\\player1", "Secret2026", true}},
      {"2", std::nullopt},
      {"8", std::nullopt},
      {"", std::nullopt},
      {"13", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CredentialsByMark(c.mark, session, deployment), c.credentials)
        << "'" << c.mark << "'";
}

TEST_F(DialCredentialsTest, RepliesOfTheCredentialQuery) {
  using Outcome = CredentialReply::Outcome;
  const std::string& S1 = deployment.separatorS1;
  const std::string& S2 = deployment.separatorS2;
  // W is the issued password scrambled with the deployment's scramble settings and the pad text,
  // so a U S1 W reply must unscramble it back to the plain password.
  std::string W = ScramblePassword("Issued#Pass1", deployment.scramble, "padpad");
  struct Case {
    std::string name;
    std::string reply;
    Outcome outcome;
    DialCredentials credentials;
  };
  // T must match the token exactly: with a line end it counts as no user name, like the bare
  // keyword.
  const Case cases[] = {
      {"empty", "", Outcome::NoAnswer, {}},
      {"T", deployment.tokenT, Outcome::Credentials, {"player1", "Secret2026", true}},
      {"U S1 W",
       Twice("issued-user") + S1 + W,
       Outcome::Credentials,
       {"issued-user", "Issued#Pass1", false}},
      {"X S2 U",
       "ok" + S2 + Twice("vip\\player1"),
       Outcome::Credentials,
       {"vip\\player1", "Secret2026", true}},
      // Empty pieces are dropped, so U moves to the first place and the second is empty.
      {"S2 U", S2 + Twice("vip\\player1"), Outcome::NoUserName, {}},
      {"S1 W", S1 + W, Outcome::NoUserName, {}},
      {"keyword", "error", Outcome::NoUserName, {}},
      {"T with a line end", deployment.tokenT + "\n", Outcome::NoUserName, {}},
  };
  for (const Case& c : cases) {
    CredentialReply reply = InterpretCredentialReply(c.reply, session, deployment);
    EXPECT_EQ(reply.outcome, c.outcome) << c.name;
    // Credentials are compared only for the Credentials outcome; the other rows check the outcome
    // alone.
    if (c.outcome == Outcome::Credentials) {
      EXPECT_EQ(reply.credentials, c.credentials) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvo
