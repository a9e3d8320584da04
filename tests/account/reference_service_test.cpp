// The account controllers against the reference service on loopback, with its demo data.
#include <gtest/gtest.h>

#include "account/account_checks.h"
#include "account/password_controller.h"
#include "account/registration_controller.h"
#include "account/top_up_controller.h"
#include "account_fixture.h"
#include "platform/sim/fixed_system_info.h"
#include "reference_service.h"
#include "service_database.h"

namespace tarvo {
namespace {

using testing::RecordingWindowView;

// The account fixture with every host of the deployment pointed at the reference service.
class ReferenceServiceTest : public testing::AccountFixture {
 protected:
  // Writes the demo database into the temporary directory and only then builds the service on that
  // same file, so the service starts with the demo accounts and cards in place. It then points all
  // four hosts of the deployment at the service's loopback address, and the disconnect hook counts
  // calls in disconnects_.
  ReferenceServiceTest() {
    service::CreateDemoDatabase(dir_ / "demo.sqlite", deployment_);
    reference_ = std::make_unique<service::ReferenceService>(deployment_, dir_ / "demo.sqlite");
    reference_->Start();
    std::string host = reference_->HostAndPort();
    // Pointing both check hosts at one service lets a test break the primary alone and still reach
    // a working fallback, as the failover test does.
    deployment_.primaryCheckHost = deployment_.fallbackServiceHost = deployment_.accountHost = host;
    deployment_.bannerHost = host;
    // Only the expiry-check test reads this counter; a cut link would show here as a non-zero
    // count.
    checks_.SetDisconnect([this] { ++disconnects_; });
  }

  // Dropping login_ makes each call start from a new login controller, so a failed attempt leaves
  // no state behind for the next one. The entry chooses the interface language, simplified by
  // default. Remember-password is turned on so the login stores the password as a secret, which
  // the first test reads back.
  void LogIn(const std::string& user, const std::string& password, int entry = kEntrySimplified) {
    login_.reset();
    Login().ChooseLanguage(entry);
    Login().SetRememberPassword(true);
    AccountFixture::LogIn(user, password);
  }

  // A fresh service on the fixture's deployment as it is now (both ends read one deployment).
  void RestartService() {
    // The old service is destroyed before the new one is made. The hosts are then set again from
    // the new service's HostAndPort, because its address can differ from the old one.
    reference_.reset();
    reference_ = std::make_unique<service::ReferenceService>(deployment_, dir_ / "demo.sqlite");
    reference_->Start();
    std::string host = reference_->HostAndPort();
    deployment_.primaryCheckHost = deployment_.fallbackServiceHost = deployment_.accountHost = host;
    deployment_.bannerHost = host;
  }

  // Members are destroyed in reverse order, so reference_ goes before dir_ and the service closes
  // while its database file still exists.
  testing::TempDir dir_;
  std::unique_ptr<service::ReferenceService> reference_;
  int disconnects_ = 0;
  // Handed to every RegistrationController these tests build.
  FixedSystemInfo system_;
};

TEST_F(ReferenceServiceTest, TheDemoAccountLogsInAndGetsItsLists) {
  LogIn(service::kDemoUser, service::kDemoPassword);
  // The first login message is added to the failure report, so a refusal shows the service's own
  // reason.
  ASSERT_TRUE(session_.account.loggedIn)
      << (loginView_.messages.empty() ? "" : loginView_.messages[0].text);
  EXPECT_EQ(session_.service.host, reference_->HostAndPort());
  EXPECT_FALSE(session_.account.loginReply.empty());
  EXPECT_EQ(main_.Caption(MainControl::accountUserLabel),
            "用户名：demo  " + session_.account.loginReply);
  EXPECT_EQ(main_.Caption(MainControl::linkAddressLabel),
            "本地IP为：" + session_.service.clientAddress);
  EXPECT_FALSE(session_.catalogue.lineList.Empty());  // the service accepted the list key
  // The route list is only checked when the service offers game routes; when it does, the first
  // set is selected.
  if (session_.service.gameRoutesOffered) {
    EXPECT_FALSE(main_.Items(MainControl::routeSetList).empty());
    EXPECT_EQ(main_.ItemIndex(MainControl::routeSetList), 0);
  }
  // Remembered because LogIn turns on remember-password.
  EXPECT_EQ(secrets_.Load(kPasswordSecretName), service::kDemoPassword);
}

TEST_F(ReferenceServiceTest, EnglishListsAndRefusals) {
  // A wrong password through the English entry gives the English refusal. The view is cleared
  // before the second login, so only the later messages are compared.
  LogIn(service::kDemoUser, "wrong-password", kEntryEnglish);
  EXPECT_FALSE(session_.account.loggedIn);
  EXPECT_EQ(loginView_.MessageTexts(),
            std::vector<std::string>{"The user name or password is incorrect"});
  loginView_.Clear();
  LogIn(service::kDemoUser, service::kDemoPassword, kEntryEnglish);
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_FALSE(session_.catalogue.lineList.Empty());
}

TEST_F(ReferenceServiceTest, FailoverFromADeadCheckHost) {
  deployment_.primaryCheckHost = "127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  LogIn(service::kDemoUser, service::kDemoPassword);
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(session_.service.host, reference_->HostAndPort());
}

TEST_F(ReferenceServiceTest, AValidAccountPassesTheExpiryCheckQuietly) {
  LogIn(service::kDemoUser, service::kDemoPassword);
  ASSERT_TRUE(session_.account.loggedIn);
  mainWindow_.StartExpiryCheck();
  // Advancing exactly one interval runs the expiry check once against the demo account.
  scheduler_.Advance(mainWindow_.timer(MainTimer::expiryCheck).Interval());
  EXPECT_EQ(disconnects_, 0);
  EXPECT_TRUE(mainView_.messages.empty());
  EXPECT_TRUE(mainView_.balloons.empty());  // a year remains
}

TEST_F(ReferenceServiceTest, RegistrationTopUpAndPasswordChange) {
  RecordingWindowView view;
  RegistrationController reg(service_, system_, {}, view);
  reg.state().SetText(RegistrationControl::UserID, "newuser01");
  reg.state().SetText(RegistrationControl::Upassword, "secret01");
  reg.state().SetText(RegistrationControl::Upassword2, "secret01");
  reg.state().SetText(RegistrationControl::User_QQ, "10001");
  reg.SubmitForm();
  // The same form is sent twice: the first submit registers the name, and the second is refused as
  // a duplicate.
  reg.SubmitForm();
  EXPECT_EQ(view.MessageTexts(),
            (std::vector<std::string>{"注册成功", "用户名已经存在，请重新输入用户名"}));

  view.Clear();
  TopUpController topUp(service_, view);
  topUp.state().SetText(TopUpControl::UserID, "newuser01");
  topUp.state().SetText(TopUpControl::Upassword, "secret01");
  // Three cards in turn: an expired card, a known number with the wrong password, and a valid
  // card. The messages come back in that order.
  const struct {
    const char* card;
    const char* password;
  } cards[] = {{"TV2026000000000003", "demo00000003"},
               {"TV2026000000000001", "wrongpass000"},
               {"TV2026000000000001", "demo00000001"}};
  for (const auto& card : cards) {
    topUp.state().SetText(TopUpControl::mycardid, card.card);
    topUp.state().SetText(TopUpControl::mycardpass, card.password);
    topUp.SubmitForm();
  }
  EXPECT_EQ(view.MessageTexts(),
            (std::vector<std::string>{"此充值卡已过期，请核对后再试",
                                      "充值卡号或密码不对，请核对后再试", "充值成功"}));

  view.Clear();
  PasswordController change(service_, view);
  change.state().SetText(PasswordControl::UserID, "newuser01");
  change.state().SetText(PasswordControl::Upassword, "not-it");
  change.state().SetText(PasswordControl::Upassword1, "secret02");
  change.state().SetText(PasswordControl::Upassword2, "secret02");
  // The first submit uses a wrong current password and must fail; the second uses the right one
  // and changes it.
  change.SubmitForm();
  change.state().SetText(PasswordControl::Upassword, "secret01");
  change.SubmitForm();
  EXPECT_EQ(view.MessageTexts(),
            (std::vector<std::string>{"用户名或密码不对，请核对后再试", "修改成功"}));

  // Logging in with the new password shows that the change was stored by the service.
  LogIn("newuser01", "secret02");
  EXPECT_TRUE(session_.account.loggedIn);
}

TEST_F(ReferenceServiceTest, ChineseFormValuesRoundTripInTheDeploymentsFormCodePage) {
  // Registration, before any login, carries Chinese contact details and a Chinese password through
  // GBK forms.
  deployment_.formCodePage = "GBK";
  // Restarted so that the service reads the GBK form code page set just above.
  RestartService();
  RecordingWindowView view;
  RegistrationController reg(service_, system_, {}, view);
  reg.state().SetText(RegistrationControl::UserID, "hanzi02");
  reg.state().SetText(RegistrationControl::Upassword, "注册密码abc");
  reg.state().SetText(RegistrationControl::Upassword2, "注册密码abc");
  reg.state().SetText(RegistrationControl::User_True, "王小明");
  reg.SubmitForm();
  EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{"注册成功"});
  // Cleared so the next login's result is measured afresh.
  session_.account.loggedIn = false;
  LogIn("hanzi02", "注册密码abc");
  EXPECT_TRUE(session_.account.loggedIn);

  // An account whose password is Chinese text, stored as the service stores every text.
  const std::string password = "星耀加速密码2026";
  {
    // The block closes this direct database handle before any login reaches the service.
    service::ServiceDatabase data(dir_ / "demo.sqlite");
    service::NewAccount account;
    account.name = "hanzi01";
    account.hashes = service::HashPassword(account.name, password, deployment_);
    // Valid for 86400 seconds, one day from now.
    account.expiresAt = std::time(nullptr) + 86400;
    ASSERT_TRUE(data.accounts().Create(account, std::time(nullptr)));
  }
  struct Case {
    const char* serviceForms;
    const char* clientForms;
    bool loggedIn;
  } cases[] = {
      {"GBK", "GBK", true},
      {"UTF-8", "UTF-8", true},
      {"GBK", "UTF-8", false},  // the service would read the UTF-8 bytes as other characters
      {"UTF-8", "GBK", false},
  };
  // Each case restarts the service while the deployment holds the service's code page, then
  // switches the deployment to the client's code page. This works because the service was built on
  // the value as it stood at the restart. Only matching pages let the Chinese password through.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serviceForms) + " service, " + c.clientForms + " client");
    deployment_.formCodePage = c.serviceForms;
    RestartService();
    deployment_.formCodePage = c.clientForms;
    session_.account.loggedIn = false;
    LogIn("hanzi01", password);
    EXPECT_EQ(session_.account.loggedIn, c.loggedIn);
  }
}

}  // namespace
}  // namespace tarvo
