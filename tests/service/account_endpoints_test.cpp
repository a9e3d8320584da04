// Login, expiry check, registration, top-up and password change, over loopback with the
// client's HTTP code.
#include <gtest/gtest.h>

#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "service_fixture.h"
#include "service_time.h"
#include "util/chinese.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo::service::testing {
namespace {

using namespace tarvo::endpoints;
using std::chrono::hours;

// The fixture helpers post form fields to each account endpoint and return the reply body. Login
// and expiry check pick a language variant of the endpoint path; the other endpoints have one
// path.
class AccountEndpointsTest : public ServiceTest {
 protected:
  std::string Login(const std::string& user, const std::string& password,
                    int lang = kLangSimplified) {
    return Post(endpoints::LanguageVariant(kLogin, lang),
                {{"UserID", user}, {"Upassword", password}});
  }
  std::string ExpiryCheck(const std::string& user, const std::string& password,
                          int lang = kLangSimplified) {
    return Post(endpoints::LanguageVariant(kExpiryCheck, lang),
                {{"UserID", user}, {"Upassword", password}});
  }
  std::string RegisterUser(const std::string& name, const std::string& password,
                           const std::string& qq = "12345", const std::string& fullName = "王五") {
    // Every registration field is sent, machine details included; qq and fullName are parameters
    // so tests can blank the contact fields.
    return Post(kRegister, {{"UserID", name},
                            {"Upassword", password},
                            {"Upassword2", password},
                            {"User_True", fullName},
                            {"User_Mobile", ""},
                            {"Email_Address", ""},
                            {"User_QQ", qq},
                            {"User_Address", ""},
                            {"usersid", "S-1-22-1-1000"},
                            {"usermac", "52-54-00-12-34-56"},
                            {"userpcname", "desk"},
                            {"userosname", "Debian (64)"}});
  }
  std::string TopUp(const std::string& user, const std::string& password, const std::string& card,
                    const std::string& cardPassword) {
    return Post(kTopUp, {{"UserID", user},
                         {"Upassword", password},
                         {"mycardid", card},
                         {"mycardpass", cardPassword}});
  }
  std::string ChangePassword(const std::string& user, const std::string& old,
                             const std::string& fresh, const std::string& confirmation) {
    return Post(kPassword, {{"UserID", user},
                            {"Upassword", old},
                            {"Upassword1", fresh},
                            {"Upassword2", confirmation}});
  }
  // Creates an account straight in the store, with password secret99 hashed for this deployment,
  // so tests can set any expiry and free-test flag without going through registration.
  void AddAccount(const std::string& name, int64_t expiresAt, bool freeTest) {
    NewAccount account;
    account.name = name;
    account.hashes = HashPassword(name, "secret99", deployment_);
    account.expiresAt = expiresAt;
    account.freeTest = freeTest;
    ASSERT_TRUE(Data().accounts().Create(account, Now()));
  }
};

TEST_F(AccountEndpointsTest, LoginAnswersTheAccountLineInTheEndpointsLanguageOrAKeyword) {
  // until comes from the stored expiry, so the expected line matches whatever the demo account
  // holds.
  std::string until = FormatTime(Data().accounts().Find(kDemoUser)->expiresAt);
  // Every failure gets the same "error" keyword: a name differing only in case, a wrong or empty
  // password, an unknown user, or empty fields. Login compares names exactly, although
  // registration treats case-only differences as one name.
  struct Case {
    std::string user, password;
    int lang;
    std::string reply;
  } cases[] = {
      {kDemoUser, kDemoPassword, kLangSimplified, "到期时间：" + until},
      {kDemoUser, kDemoPassword, kLangEnglish, "Expiry date:" + until},
      {kDemoUser, kDemoPassword, kLangTraditional, ToTraditional("到期时间：") + until},
      {"  demo ", " demo2026\t", kLangSimplified,
       "到期时间：" + until},                             // trimmed like the client trims
      {"Demo", kDemoPassword, kLangSimplified, "error"},  // names match exactly
      {kDemoUser, "demo2027", kLangEnglish, "error"},
      {kDemoUser, "", kLangSimplified, "error"},
      {"nobody", kDemoPassword, kLangTraditional, "error"},
      {"", "", kLangSimplified, "error"},
  };
  // The brackets in the failure message make leading and trailing whitespace in the inputs
  // visible.
  for (const Case& c : cases)
    EXPECT_EQ(Login(c.user, c.password, c.lang), c.reply)
        << "[" << c.user << "] [" << c.password << "] " << c.lang;
}

// Expiry one second in the past answers "expire" for a paid account and "useup" for a free test,
// on both endpoints and in all three languages.
TEST_F(AccountEndpointsTest, ExpiredAccountsAreToldApartFromUsedUpFreeTests) {
  AddAccount("paid", Now() - 1, false);
  AddAccount("trial", Now() - 1, true);
  AddAccount("newtrial", Now() + kSecondsPerHour, true);
  for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional}) {
    EXPECT_EQ(Login("paid", "secret99", lang), "expire");
    EXPECT_EQ(ExpiryCheck("paid", "secret99", lang), "expire");
    EXPECT_EQ(Login("trial", "secret99", lang), "useup");
    EXPECT_EQ(ExpiryCheck("trial", "secret99", lang), "useup");
  }
  // A live free test gets a different label carrying its expiry; two hours later, past its
  // one-hour validity, the same account answers useup.
  EXPECT_EQ(Login("newtrial", "secret99"),
            "免费测试至：" + FormatTime(Data().accounts().Find("newtrial")->expiresAt));
  AdvanceClock(hours(2));
  EXPECT_EQ(Login("newtrial", "secret99"), "useup");
  // A wrong password answers error on the expiry check, never an expiry keyword.
  EXPECT_EQ(ExpiryCheck("demo", "wrong99"), "error");
}

// Any part of a day counts as a whole day. For example, three days less an hour gives 3, three
// days plus an hour gives 4, and 60 seconds gives 1.
TEST_F(AccountEndpointsTest, ExpiryCheckSendsTheRemainingDaysTheClientLooksFor) {
  struct Case {
    int64_t left;  // seconds of validity left
    int lang;
    std::string reply;
  } cases[] = {
      {3 * kSecondsPerDay, kLangSimplified, "剩余天数:3"},
      {3 * kSecondsPerDay - kSecondsPerHour, kLangEnglish,
       "remaind day:3"},  // a part of a day counts
      {3 * kSecondsPerDay + kSecondsPerHour, kLangTraditional, ToTraditional("剩余天数") + ":4"},
      {60, kLangSimplified, "剩余天数:1"},
  };
  for (const Case& c : cases) {
    // SetExpiry counts from Now, so left is exactly the validity remaining when the check runs.
    ASSERT_TRUE(Data().accounts().SetExpiry(kDemoUser, Now() + c.left));
    std::string reply = ExpiryCheck(kDemoUser, kDemoPassword, c.lang);
    EXPECT_EQ(reply, c.reply);
    // What the client does with it: label before ":" in the interface language, then the count.
    auto pieces = Split5(reply, ":");
    EXPECT_TRUE(ContainsIgnoreCase(pieces[0], PickText(c.lang, "remaind day", "剩余天数")))
        << reply;
    EXPECT_TRUE(ParseInt32(pieces[1]).has_value()) << reply;
  }
}

TEST_F(AccountEndpointsTest, RegistrationCreatesAFreeTestAccountThatCanLogIn) {
  // A fresh registration answers ok and is stored as a free test expiring about 24 hours later,
  // within 60 seconds.
  EXPECT_EQ(RegisterUser("newuser1", "abcdef"), "ok");
  std::optional<Account> registered = Data().accounts().Find("newuser1");
  ASSERT_TRUE(registered);
  EXPECT_TRUE(registered->freeTest);
  EXPECT_NEAR(registered->expiresAt, Now() + 24 * kSecondsPerHour,
              60);  // the free test time setting
  EXPECT_EQ(Login("newuser1", "abcdef"), "免费测试至：" + FormatTime(registered->expiresAt));
  // A duplicate name answers "2" whatever the password, including a case-only difference and the
  // seeded demo name.
  EXPECT_EQ(RegisterUser("newuser1", "otherpw"), "2");
  EXPECT_EQ(RegisterUser("NEWUSER1", "otherpw"), "2");  // names differing only by case are one name
  EXPECT_EQ(RegisterUser(kDemoUser, "otherpw"), "2");
  // The stored keys are those of the registered password: the catalogue opens with it.
  EXPECT_FALSE(Get(std::string(kLineList) + ListQuery("newuser1", "abcdef")).empty());
  // 25 hours is past the 24-hour free test, so login then answers useup.
  AdvanceClock(hours(25));
  EXPECT_EQ(Login("newuser1", "abcdef"), "useup");
}

// Each refusal answers error. The cases are a name with an underscore, a name in Chinese
// characters, a password under six characters or of spaces only, an empty QQ with a blank full
// name while the other contact fields are empty, a 33-character name, unequal passwords, and
// missing password fields. Refused names are not stored.
TEST_F(AccountEndpointsTest, RegistrationRefusesWhatTheDialogWouldRefuse) {
  EXPECT_EQ(RegisterUser("under_score", "abcdef"), "error");
  EXPECT_EQ(RegisterUser("中文名", "abcdef"), "error");
  EXPECT_EQ(RegisterUser("shortpw", "abcde"), "error");
  EXPECT_EQ(RegisterUser("blankpw", "      "), "error");
  EXPECT_EQ(RegisterUser("nocontact", "abcdef", "", "  "), "error");
  EXPECT_EQ(RegisterUser(std::string(33, 'a'), "abcdef"), "error");
  EXPECT_EQ(Post(kRegister, {{"UserID", "mismatch"},
                             {"Upassword", "abcdef"},
                             {"Upassword2", "abcdeg"},
                             {"User_QQ", "1"}}),
            "error");
  EXPECT_EQ(Post(kRegister, {{"UserID", "missing"}, {"User_QQ", "1"}}), "error");
  EXPECT_FALSE(Data().accounts().Find("mismatch"));
  EXPECT_FALSE(Data().accounts().Find("shortpw"));
}

// While registration is closed, the endpoint answers "1" and stores nothing; once reopened, the
// same name registers.
TEST_F(AccountEndpointsTest, ClosedRegistrationAnswersOne) {
  Data().settings().Set("registration", "closed");
  EXPECT_EQ(RegisterUser("newuser2", "abcdef"), "1");
  EXPECT_FALSE(Data().accounts().Find("newuser2"));
  Data().settings().Set("registration", "open");
  EXPECT_EQ(RegisterUser("newuser2", "abcdef"), "ok");
}

// Top-up answers "1" for an unknown user or a wrong password, and "2" for an unknown card number
// or a wrong card password. The third card answers "3". After every refusal the expiry stays as it
// was.
TEST_F(AccountEndpointsTest, TopUpCreditsACardOnceAndNamesEachFault) {
  int64_t before = Data().accounts().Find(kDemoUser)->expiresAt;
  EXPECT_EQ(TopUp(kDemoUser, "wrongpw", "TV2026000000000001", "demo00000001"), "1");
  EXPECT_EQ(TopUp("nobody", kDemoPassword, "TV2026000000000001", "demo00000001"), "1");
  EXPECT_EQ(TopUp(kDemoUser, kDemoPassword, "TV2026000000000009", "demo00000001"), "2");
  EXPECT_EQ(TopUp(kDemoUser, kDemoPassword, "TV2026000000000001", "demo00000002"), "2");
  EXPECT_EQ(TopUp(kDemoUser, kDemoPassword, "TV2026000000000003", "demo00000003"), "3");
  EXPECT_EQ(Data().accounts().Find(kDemoUser)->expiresAt, before);

  // Spaces around the card number are trimmed, and the 30-day card adds exactly 30 days to the
  // still-valid expiry. Reusing the card answers "2" and adds nothing.
  EXPECT_EQ(TopUp(kDemoUser, kDemoPassword, " TV2026000000000001 ", "demo00000001"), "ok");
  EXPECT_EQ(Data().accounts().Find(kDemoUser)->expiresAt, before + 30 * kSecondsPerDay);
  EXPECT_EQ(TopUp(kDemoUser, kDemoPassword, "TV2026000000000001", "demo00000001"), "2");  // used
  EXPECT_EQ(Data().accounts().Find(kDemoUser)->expiresAt, before + 30 * kSecondsPerDay);
  // A request without card fields answers error rather than a numbered code.
  EXPECT_EQ(Post(kTopUp, {{"UserID", kDemoUser}, {"Upassword", kDemoPassword}}), "error");
}

// The free test lapsed ten days ago, so the 90-day card counts from now rather than from the old
// expiry. It also clears the free-test flag, so login shows the regular expiry label.
TEST_F(AccountEndpointsTest, TopUpOfAnExpiredFreeTestCountsFromNowAndMakesItRegular) {
  AddAccount("lapsed", Now() - 10 * kSecondsPerDay, true);
  EXPECT_EQ(Login("lapsed", "secret99"), "useup");
  EXPECT_EQ(TopUp("lapsed", "secret99", "TV2026000000000002", "demo00000002"), "ok");
  Account account = *Data().accounts().Find("lapsed");
  EXPECT_FALSE(account.freeTest);
  EXPECT_NEAR(account.expiresAt, Now() + 90 * kSecondsPerDay, 5);
  EXPECT_EQ(Login("lapsed", "secret99"), "到期时间：" + FormatTime(account.expiresAt));
}

// Bad credentials answer "1"; a mismatched or too-short new password answers error. None of these
// change the password, so the old one still logs in.
TEST_F(AccountEndpointsTest, PasswordChangeReplacesThePasswordAndTheKeysDerivedFromIt) {
  EXPECT_EQ(ChangePassword(kDemoUser, "wrongpw", "newpass1", "newpass1"), "1");
  EXPECT_EQ(ChangePassword("nobody", kDemoPassword, "newpass1", "newpass1"), "1");
  EXPECT_EQ(ChangePassword(kDemoUser, kDemoPassword, "newpass1", "newpass2"), "error");
  EXPECT_EQ(ChangePassword(kDemoUser, kDemoPassword, "short", "short"), "error");
  // rfind with position 0 returning 0 means the reply starts with the expiry label.
  EXPECT_EQ(Login(kDemoUser, kDemoPassword).rfind("到期时间：", 0), 0u);

  EXPECT_EQ(ChangePassword(kDemoUser, kDemoPassword, "newpass1", "newpass1"), "ok");
  EXPECT_EQ(Login(kDemoUser, kDemoPassword), "error");
  EXPECT_EQ(Login(kDemoUser, "newpass1").rfind("到期时间：", 0), 0u);
  // After the change, the line list is empty for the old password and filled for the new one. The
  // credential query, with a check code built from the new password, returns the deployment's
  // tokenT.
  EXPECT_EQ(Get(std::string(kLineList) + ListQuery(kDemoUser, kDemoPassword)), "");
  EXPECT_NE(Get(std::string(kLineList) + ListQuery(kDemoUser, "newpass1")), "");
  EXPECT_EQ(Post(kCredentialQuery, {{"serverip", "198.51.100.11"},
                                    {"username", kDemoUser},
                                    {"Upassword", "newpass1"},
                                    {"checkcode", CheckCode(kDemoUser, "newpass1")}}),
            deployment_.tokenT);
}

}  // namespace
}  // namespace tarvo::service::testing
