// What the service keeps and how it reads its input: derived keys, secret hashes, the database
// file, form decoding, dates.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "account_keys.h"
#include "form_fields.h"
#include "protocol/endpoints.h"
#include "secret_hash.h"
#include "service_fixture.h"
#include "service_time.h"
#include "support/temp_dir.h"

namespace tarvo::service::testing {
namespace {

// The expected keys are fixed values, so any change to DeriveAccountKeys or to the example
// deployment's words shows up here as a mismatch, and the second case shows that spaces and tabs
// around both user and password make no difference.
TEST(AccountKeysTest, MatchTheClientsDerivationForTheExampleDeployment) {
  // Computed independently from the key chains with the example deployment's words.
  struct Case {
    const char* user;
    const char* password;
    const char* viewStr;
    const char* checkCode;
  } cases[] = {
      {"demo", "demo2026", "3dd75d3a", "8aa60caa452c91391ccda02f58b7a958"},
      {" demo ", "\tdemo2026 ", "3dd75d3a", "8aa60caa452c91391ccda02f58b7a958"},  // trimmed first
      {"张三", "密码 x", "0379c5ec", "e03a063347db9cd4816fffb983ca76d9"},
  };
  for (const Case& c : cases) {
    AccountKeys keys = DeriveAccountKeys(c.user, c.password, ExampleDeployment());
    // Each failure message carries the user, so the failing case can be told apart.
    EXPECT_EQ(keys.viewStr, c.viewStr) << c.user;
    EXPECT_EQ(keys.checkCode, c.checkCode) << c.user;
  }
}

TEST(SecretHashTest, VerifiesOnlyTheSecretAndRejectsForeignForms) {
  std::string stored = HashSecret("demo2026", 1000);
  EXPECT_TRUE(VerifySecret("demo2026", stored));
  EXPECT_FALSE(VerifySecret("demo2027", stored));
  EXPECT_FALSE(VerifySecret("", stored));
  EXPECT_NE(HashSecret("demo2026", 1000), stored);  // salted
  // The stored form begins with the scheme and the iteration count joined by '$', and rfind at
  // position 0 checks that prefix.
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
  // The rejected strings are empty text, the bare secret, a prefix with nothing after it, another
  // scheme, zero iterations and a non-numeric count; the last has the right shape and still fails.
  for (const char* foreign :
       {"", "demo2026", "pbkdf2-sha256$1000$", "md5$1$a$b", "pbkdf2-sha256$0$c2FsdA==$aGFzaA==",
        "pbkdf2-sha256$x$c2FsdA==$aGFzaA==", "pbkdf2-sha256$1000$c2FsdA==$aGFzaA=="})
    EXPECT_FALSE(VerifySecret("demo2026", foreign)) << foreign;
}

TEST(SecretHashTest, RandomTextUsesOnlyItsAlphabet) {
  std::string text = RandomText(2000, "ab7");
  EXPECT_EQ(text.size(), 2000u);
  EXPECT_EQ(text.find_first_not_of("ab7"), std::string::npos);
  // 2000 draws over three letters expect about 667 of each, so requiring more than 500 of each
  // shows that every letter is used and not merely that no other letter appears.
  for (char c : {'a', 'b', '7'}) EXPECT_GT(std::count(text.begin(), text.end(), c), 500);
}

class DatabaseFileTest : public ServiceTest {};

TEST_F(DatabaseFileTest, HoldsNoPasswordNorAKeyThatStandsForOne) {
  // Make the server write too (a registration, a status report) before looking at the file.
  ASSERT_EQ(Post(tarvo::endpoints::kRegister, {{"UserID", "fresh1"},
                                               {"Upassword", "Fresh-Pass-9"},
                                               {"Upassword2", "Fresh-Pass-9"},
                                               {"User_QQ", "1"}}),
            "ok");
  // Stopping the service before reading lets it finish writing, so the file and its "-wal"
  // companion hold everything it stored.
  service_->Stop();
  std::string bytes;
  for (const char* suffix : {"", "-wal"})
    bytes += tarvo::testing::ReadFile(database_.string() + suffix);
  // More than 10000 bytes rules out an empty or missing file, where every find below would pass
  // without proving anything.
  ASSERT_GT(bytes.size(), 10000u);
  AccountKeys demo = DeriveAccountKeys(kDemoUser, kDemoPassword, deployment_);
  AccountKeys fresh = DeriveAccountKeys("fresh1", "Fresh-Pass-9", deployment_);
  // Neither password, nor either account's viewStr or checkCode, nor "demo00000001" may appear
  // anywhere in the stored bytes.
  for (const std::string& secret :
       {std::string(kDemoPassword), demo.viewStr, demo.checkCode, std::string("Fresh-Pass-9"),
        fresh.viewStr, fresh.checkCode, std::string("demo00000001")})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  EXPECT_NE(bytes.find("fresh1"), std::string::npos);  // the file that was read is the right one
}

TEST(DatabaseFileModeTest, IsReadableByItsOwnerOnly) {
  TempDir dir;
  CreateDemoDatabase(dir / "demo.db", ExampleDeployment());
  struct stat info {};
  ASSERT_EQ(stat((dir / "demo.db").c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits, so 0600 means read and write for the owner
  // and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FormFieldsTest, DecodesFormsAndQueriesStrictly) {
  // Here '+' becomes a space, '&&' leaves an empty pair that is tolerated, a name with no '=' and
  // one with an empty value both read as empty text, and of the two UserID values the first is
  // kept.
  std::optional<FormFields> form =
      FormFields::Parse("UserID=%E5%BC%A0+三&&Upassword=a%2Bb%26c&flag&empty=&UserID=2");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->Get("UserID"), "张 三");
  EXPECT_EQ(form->Get("Upassword"), "a+b&c");
  EXPECT_EQ(form->Get("flag"), "");
  EXPECT_EQ(form->Get("empty"), "");
  EXPECT_EQ(form->Get("missing"), std::nullopt);
  // Each bad input has a '%' that is not followed by two hex digits, in a value or in a name, and
  // the whole parse fails instead of keeping the raw text.
  for (const char* bad : {"a=%", "a=%4", "a=%4g", "%zz=1", "a=1&b=%%41"})
    EXPECT_FALSE(FormFields::Parse(bad)) << bad;
  // Only the first '?' divides path from query, so a later '?' stays in the value; a path with no
  // query parses to a set with no fields.
  std::optional<FormFields> query = FormFields::ParseQuery("/x.php?viewstr=ab&&viewuser=demo?x");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->Get("viewuser"), "demo?x");
  EXPECT_EQ(FormFields::ParseQuery("/x.php")->Get("viewstr"), std::nullopt);
}

TEST(FormFieldsTest, FieldsAreReadInTheFormCodePage) {
  struct Case {
    // The code page says how the percent-decoded bytes are read; the expected values are written
    // in UTF-8.
    const char* codePage;
    const char* text;
    const char* user;
  } cases[] = {
      {"GBK", "UserID=%D6%D0%CE%C4+a", "中文 a"},
      {"UTF-8", "UserID=%E4%B8%AD%E6%96%87+a", "中文 a"},
      {"UTF-8", "UserID=%D6%D0", "\xD6\xD0"},   // kept as it came, for the checks to refuse
      {"GBK", "UserID=a%D6", "a\xEF\xBF\xBD"},  // a cut double-byte character: U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<FormFields> form = FormFields::Parse(c.text, c.codePage);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Get("UserID"), c.user);
    std::optional<FormFields> query =
        FormFields::ParseQuery(std::string("/x.php?") + c.text, c.codePage);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Get("UserID"), c.user);
  }
}

TEST(ServiceTimeTest, ExpiryDatesCoverTheWholeDayNamed) {
  EXPECT_EQ(ParseExpiryDate("2026-12-31"), 1798761600);  // 2027-01-01 00:00 UTC
  // One second before the parsed instant falls in the last minute of the named leap day, which
  // shows that ParseExpiryDate returns the start of the following day.
  EXPECT_EQ(FormatTime(*ParseExpiryDate("2024-02-29") - 1), "2024-02-29 23:59");
  // The rejected inputs are a day that the year lacks, month 13, unpadded fields, a two-digit
  // year, trailing text and empty text.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-1", "26-01-01", "2026-01-01x", ""})
    EXPECT_FALSE(ParseExpiryDate(bad)) << bad;
  // RemainingDays rounds a part of a day up: equal times give 0, exactly one day gives 1, and one
  // second more gives 2.
  EXPECT_EQ(RemainingDays(1000, 1000), 0);
  EXPECT_EQ(RemainingDays(1000 + kSecondsPerDay, 1000), 1);
  EXPECT_EQ(RemainingDays(1001 + kSecondsPerDay, 1000), 2);
}

}  // namespace
}  // namespace tarvo::service::testing
