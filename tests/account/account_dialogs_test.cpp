/*
 * Tests of the registration, top-up and password-change dialogs and of opening the download
 * address. On SubmitForm each controller reads its fields from state() and checks them in a fixed
 * order. The first failure is shown as a warning and focuses a control, and the form is posted
 * only when every check passes. Replies map to messages, and a success closes the dialog. In these
 * tests posts go to the backup host unless the session holds a page address from a login, which
 * sends them to the service host.
 */
#include <gtest/gtest.h>

#include "account/password_controller.h"
#include "account/registration_controller.h"
#include "account/top_up_controller.h"
#include "account/update_prompt.h"
#include "account_fixture.h"
#include "platform/sim/fixed_system_info.h"
#include "platform/sim/recording_shell.h"

namespace tarvo {
namespace {

// The service's download address opens only as a web address, its scheme in lower case.
TEST(DownloadAddressTest, OnlyWebAddressesOpenWithTheirSchemeInLowerCase) {
  // Only the scheme is lowered; the rest, such as "Downloads.Example", keeps its case. File and
  // script schemes, a single slash after "http:" and empty input open nothing.
  struct Case {
    const char* given;
    const char* opened;  // empty: nothing opened
  };
  const Case cases[] = {
      {"http://downloads.example/tarvo.exe", "http://downloads.example/tarvo.exe"},
      {"Http://sswd", "http://sswd"},
      {"HTTPS://Downloads.Example/A.exe", "https://Downloads.Example/A.exe"},
      {"file:///usr/bin/xterm", ""},
      {"javascript:alert(1)", ""},
      {"http:/downloads.example", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    RecordingShell shell;
    OpenDownloadAddress(shell, c.given);
    // An empty opened text means no address may be opened at all.
    const std::vector<std::string> expected =
        *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(shell.opened, expected) << c.given;
  }
}

using testing::AccountFixture;
using testing::RecordedMessage;
using testing::RecordingWindowView;

class AccountDialogsTest : public AccountFixture {
 protected:
  FixedSystemInfo system_;
  RecordingWindowView view_;
};

// Fields are applied in list order, so a later entry for a control overrides an earlier one.
struct FieldCase {
  std::vector<std::pair<int, std::string>> fields;  // control, text
  std::string message;                              // English
  int focus;                                        // -1: none
};

// Each case must fail with exactly one warning and the given focus, and across all the cases the
// service must receive nothing.
template <typename Controller, typename Control>
void ExpectChecks(Controller& controller, RecordingWindowView& view,
                  const std::vector<FieldCase>& cases, testing::CannedService& service) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.message);
    view.Clear();
    // Clearing every control first keeps a case from inheriting text left by the previous one.
    for (int i = 0; i < static_cast<int>(Control::kCount); ++i)
      controller.state().SetText(static_cast<Control>(i), "");
    for (const auto& [control, text] : c.fields)
      controller.state().SetText(static_cast<Control>(control), text);
    controller.SubmitForm();
    EXPECT_EQ(view.messages, (std::vector<RecordedMessage>{{MessageIcon::Warning, c.message}}));
    if (c.focus < 0)
      EXPECT_TRUE(view.focus.empty());
    else
      EXPECT_EQ(view.focus, std::vector<int>{c.focus});
  }
  // One check after the loop covers every case: no failing form reached the service.
  EXPECT_TRUE(service.Requests().empty());
}

// A blank user name counts as empty, and underscores or Chinese characters are refused. Six spaces
// count as fewer than 6. The confirmation is compared untrimmed, and a mismatch focuses the first
// password field. Blanking the one contact field of good triggers the fill-in-one rule.
TEST_F(AccountDialogsTest, RegistrationChecksInOrderWithTheirFocus) {
  using C = RegistrationControl;
  auto f = [](C c) { return static_cast<int>(c); };
  session_.language = kLangEnglish;
  RegistrationController reg(service_, system_, {}, view_);
  reg.OnShow();
  // Passes every check, so each case fails only through its own change.
  const std::vector<std::pair<int, std::string>> good = {{f(C::UserID), "newuser"},
                                                         {f(C::Upassword), "secret1"},
                                                         {f(C::Upassword2), "secret1"},
                                                         {f(C::User_QQ), "1"}};
  // Changes are appended after good's entries, so they win when applied in order.
  auto with = [&](std::vector<std::pair<int, std::string>> changes) {
    auto fields = good;
    for (auto& change : changes) fields.push_back(change);
    return fields;
  };
  const std::vector<FieldCase> cases = {
      {with({{f(C::UserID), "   "}}), "The user name cannot be empty", f(C::UserID)},
      {with({{f(C::UserID), "new_user"}}),
       "User name can only be letters and numbers or a combination of the two", f(C::UserID)},
      {with({{f(C::UserID), "用户"}}),
       "User name can only be letters and numbers or a combination of the two", f(C::UserID)},
      {with({{f(C::Upassword), "      "}}), "Need at least 6", f(C::Upassword)},
      {with({{f(C::Upassword), "12345"}}), "Need at least 6", f(C::Upassword)},
      {with({{f(C::Upassword2), "  "}}), "Confirm Password can not be empty", f(C::Upassword2)},
      // Compared as typed: a trailing blank makes them differ though both trim alike.
      {with({{f(C::Upassword2), "secret1 "}}), "The two input password do not match",
       f(C::Upassword)},
      {with({{f(C::User_QQ), " "}}), "The above 4 at least need to fill in 1", f(C::Upassword)},
  };
  // fallback_ is where an unlogged registration would post, so it is the service that must stay
  // untouched.
  ExpectChecks<RegistrationController, C>(reg, view_, cases, fallback_);

  // The fields still hold the last failing case, yet only the disconnect text shows, so the link
  // check runs before the field checks.
  session_.link.connected = true;
  view_.Clear();
  reg.SubmitForm();
  EXPECT_EQ(view_.MessageTexts(), std::vector<std::string>{"Please disconnect before you operate"});
  EXPECT_TRUE(view_.focus.empty());
}

TEST_F(AccountDialogsTest, RegistrationPostsTheFormAndTheMachineIdentity) {
  using C = RegistrationControl;
  fallback_.Reply(endpoints::kRegister, "ok");
  // The third argument supplies the usermac value.
  RegistrationController reg(
      service_, system_, [] { return std::string("00-11-22-33-44-55"); }, view_);
  reg.OnShow();
  EXPECT_EQ(reg.state().Caption(C::window), "帐户注册");
  reg.state().SetText(C::UserID, " newuser ");
  reg.state().SetText(C::Upassword, "secret1");
  reg.state().SetText(C::Upassword2, "secret1");
  reg.state().SetText(C::Email_Address, " a@b.c ");
  reg.SubmitForm();
  auto posts = fallback_.Requests(endpoints::kRegister);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].form, (std::vector<std::pair<std::string, std::string>>{
                               {"UserID", "newuser"},
                               {"Upassword", "secret1"},
                               {"Upassword2", "secret1"},
                               {"User_True", ""},
                               {"User_Mobile", ""},
                               {"Email_Address", "a@b.c"},
                               {"User_QQ", ""},
                               {"User_Address", ""},
                               {"usersid", "S-1-22-1-1000"},
                               {"usermac", "00-11-22-33-44-55"},
                               {"userpcname", "TARVO-DEMO"},
                               {"userosname", "Debian GNU/Linux 12 (bookworm) (64)"},
                           }));
  EXPECT_EQ(view_.messages, (std::vector<RecordedMessage>{{MessageIcon::Warning, "注册成功"}}));
  EXPECT_EQ(view_.closes, 1);
}

// Only an exact "ok" succeeds, so "ok " with a trailing space fails. "1" and "2" have their own
// texts, while an empty reply and a failed post share the failure text. Only success closes the
// dialog.
TEST_F(AccountDialogsTest, RegistrationRepliesAndWhereTheyGo) {
  using C = RegistrationControl;
  struct Case {
    const char* reply;  // nullptr: the post fails
    const char* message;
    int closes;
  };
  const Case cases[] = {
      {"ok", "注册成功", 1},
      {"1", "已经停止注册功能，请联系客服", 0},
      {"2", "用户名已经存在，请重新输入用户名", 0},
      {"ok ", "注册失败，请再试", 0},
      {"", "注册失败，请再试", 0},
      {nullptr, "注册失败，请再试", 0},
  };
  RegistrationController reg(service_, system_, {}, view_);
  reg.state().SetText(C::UserID, "newuser");
  reg.state().SetText(C::Upassword, "secret1");
  reg.state().SetText(C::Upassword2, "secret1");
  reg.state().SetText(C::User_Mobile, "123");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "(failure)");
    // A null reply makes the backup's post fail instead of answering.
    c.reply ? fallback_.Reply(endpoints::kRegister, c.reply) : fallback_.Fail(endpoints::kRegister);
    view_.Clear();
    reg.SubmitForm();
    EXPECT_EQ(view_.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(view_.closes, c.closes);
  }
  // After a login the form goes to RegisterUrl on the service host.
  session_.pages.registration = "http://" + server_.HostAndPort() + endpoints::kRegister;
  server_.Reply(endpoints::kRegister, "2");
  view_.Clear();
  reg.SubmitForm();
  EXPECT_EQ(server_.Requests(endpoints::kRegister).size(), 1u);
  EXPECT_EQ(view_.MessageTexts(), std::vector<std::string>{"用户名已经存在，请重新输入用户名"});
}

// A space inside the user name is refused. The card number's length is taken after trimming: 17
// characters fail, even padded to 19, where 18 pass. A card password of 11 characters fails where
// 12 pass.
TEST_F(AccountDialogsTest, TopUpChecksInOrderWithTheirFocus) {
  using C = TopUpControl;
  auto f = [](C c) { return static_cast<int>(c); };
  session_.language = kLangEnglish;
  TopUpController topUp(service_, view_);
  const std::string card18(18, '7');
  const std::string pass12(12, 'k');
  const std::vector<std::pair<int, std::string>> good = {{f(C::UserID), "demo"},
                                                         {f(C::Upassword), "pw"},
                                                         {f(C::mycardid), card18},
                                                         {f(C::mycardpass), pass12}};
  auto with = [&](int control, std::string text) {
    auto fields = good;
    fields.emplace_back(control, std::move(text));
    return fields;
  };
  const std::vector<FieldCase> cases = {
      {with(f(C::UserID), ""), "The user name cannot be empty", f(C::UserID)},
      {with(f(C::UserID), "de mo"),
       "User name can only be letters and numbers or a combination of the two", f(C::UserID)},
      {with(f(C::Upassword), " "), "Password can not be empty", f(C::Upassword)},
      {with(f(C::mycardid), ""), "Card number can not be empty", f(C::mycardid)},
      {with(f(C::mycardid), std::string(17, '7')), "Card number format is wrong", f(C::mycardid)},
      {with(f(C::mycardid), " " + std::string(17, '7') + " "), "Card number format is wrong",
       f(C::mycardid)},
      {with(f(C::mycardpass), ""), "Card password can not be empty", f(C::mycardpass)},
      {with(f(C::mycardpass), std::string(11, 'k')), "Card password format is wrong",
       f(C::mycardpass)},
  };
  ExpectChecks<TopUpController, C>(topUp, view_, cases, fallback_);
}

// "4" and an empty reply share the failure text, and only "ok" closes the dialog. The link is up
// throughout, and every reply is still posted and shown.
TEST_F(AccountDialogsTest, TopUpRepliesAndTrimmedFields) {
  using C = TopUpControl;
  struct Case {
    const char* reply;
    const char* message;
    int closes;
  };
  const Case cases[] = {
      {"ok", "充值成功", 1},
      {"1", "用户名或密码不对，请核对后再试", 0},
      {"2", "充值卡号或密码不对，请核对后再试", 0},
      {"3", "此充值卡已过期，请核对后再试", 0},
      {"4", "充值失败，请稍后再试", 0},
      {"", "充值失败，请稍后再试", 0},
  };
  session_.link.connected = true;  // top-up works while a link is up
  TopUpController topUp(service_, view_);
  topUp.OnShow();
  EXPECT_EQ(topUp.state().Caption(C::window), "帐户充值");
  topUp.state().SetText(C::UserID, "demo");
  topUp.state().SetText(C::Upassword, "demo2026");
  topUp.state().SetText(C::mycardid, " " + std::string(18, '1') + " ");
  topUp.state().SetText(C::mycardpass, std::string(12, '2'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    fallback_.Reply(endpoints::kTopUp, c.reply);
    view_.Clear();
    topUp.SubmitForm();
    EXPECT_EQ(view_.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(view_.closes, c.closes);
  }
  // The fields never change between submits, so the first post stands for all; the card number
  // goes out trimmed.
  auto post = fallback_.Requests(endpoints::kTopUp).at(0);
  EXPECT_EQ(post.form, (std::vector<std::pair<std::string, std::string>>{
                           {"UserID", "demo"},
                           {"Upassword", "demo2026"},
                           {"mycardid", std::string(18, '1')},
                           {"mycardpass", std::string(12, '2')}}));
}

// Clicks that arrive while a reply is pending send nothing; the submit is disabled meanwhile and
// enabled again when the reply has been shown.
TEST_F(AccountDialogsTest, OnePostPerSubmitWhileTheReplyIsPending) {
  // EventsWhileWaiting runs whileWaiting during the pending post, so the two extra clicks land
  // while the first submit is unanswered.
  testing::EventsWhileWaiting http(http_);
  // A separate ServiceClient over the wrapped http routes posts through the waiting hook.
  ServiceClient service(http, session_, deployment_);
  fallback_.Reply(endpoints::kRegister, "2");
  fallback_.Reply(endpoints::kTopUp, "2");
  fallback_.Reply(endpoints::kPassword, "1");

  // Fills a dialog's fields, submits, and clicks twice more while the post waits.
  auto submitThrice = [&](auto& dialog, std::vector<std::pair<int, std::string>> fields,
                          const char* path) {
    using Control = typename std::remove_reference_t<decltype(dialog)>::Control;
    SCOPED_TRACE(path);
    dialog.OnShow();
    for (const auto& [control, text] : fields)
      dialog.state().SetText(static_cast<Control>(control), text);
    std::vector<bool> enabledWhileWaiting;
    http.whileWaiting = [&] {
      for (int click = 0; click < 2; ++click) {
        enabledWhileWaiting.push_back(dialog.state().Enabled(Control::submitButton));
        dialog.SubmitForm();
      }
    };
    view_.Clear();
    dialog.SubmitForm();
    // Cleared so that later posts do not replay the extra clicks.
    http.whileWaiting = nullptr;
    EXPECT_EQ(fallback_.Requests(path).size(), 1u);
    EXPECT_EQ(enabledWhileWaiting, (std::vector<bool>{false, false}));
    EXPECT_TRUE(dialog.state().Enabled(Control::submitButton));
    EXPECT_EQ(view_.messages.size(), 1u);  // one reply, one message
  };

  using R = RegistrationControl;
  RegistrationController reg(
      service, system_, [] { return std::string("00-11-22-33-44-55"); }, view_);
  submitThrice(reg,
               {{int(R::UserID), "newuser"},
                {int(R::Upassword), "secret1"},
                {int(R::Upassword2), "secret1"},
                {int(R::Email_Address), "a@b.c"}},
               endpoints::kRegister);

  using T = TopUpControl;
  TopUpController topUp(service, view_);
  submitThrice(topUp,
               {{int(T::UserID), "demo"},
                {int(T::Upassword), "demo2026"},
                {int(T::mycardid), std::string(18, '1')},
                {int(T::mycardpass), std::string(12, '2')}},
               endpoints::kTopUp);

  using P = PasswordControl;
  PasswordController change(service, view_);
  submitThrice(change,
               {{int(P::UserID), "demo"},
                {int(P::Upassword), "demo2026"},
                {int(P::Upassword1), "newpass"},
                {int(P::Upassword2), "newpass"}},
               endpoints::kPassword);
}

// Messages are in simplified Chinese by default. "12345 " is six characters raw but fails the 6
// minimum, so length is measured after trimming. The old password has no length rule, since "old"
// passes, and a mismatch focuses the new-password field.
TEST_F(AccountDialogsTest, PasswordChangeChecksInOrderWithTheirFocus) {
  using C = PasswordControl;
  auto f = [](C c) { return static_cast<int>(c); };
  PasswordController change(service_, view_);
  const std::vector<std::pair<int, std::string>> good = {{f(C::UserID), "demo"},
                                                         {f(C::Upassword), "old"},
                                                         {f(C::Upassword1), "newpass"},
                                                         {f(C::Upassword2), "newpass"}};
  auto with = [&](int control, std::string text) {
    auto fields = good;
    fields.emplace_back(control, std::move(text));
    return fields;
  };
  const std::vector<FieldCase> cases = {
      {with(f(C::UserID), " "), "用户名不能为空", f(C::UserID)},
      {with(f(C::UserID), "a-b"), "用户名只能为字母和数字或两者的组合", f(C::UserID)},
      {with(f(C::Upassword), ""), "旧密码不能为空", f(C::Upassword)},
      {with(f(C::Upassword1), "12345 "), "新密码至少6位", f(C::Upassword1)},
      {with(f(C::Upassword2), ""), "确认密码不能为空", f(C::Upassword2)},
      {with(f(C::Upassword2), "newpass "), "输入的二次密码不一致", f(C::Upassword1)},
  };
  ExpectChecks<PasswordController, C>(change, view_, cases, fallback_);
}

TEST_F(AccountDialogsTest, PasswordChangeRepliesLeaveTheSessionAlone) {
  using C = PasswordControl;
  session_.language = kLangTraditional;
  session_.account.password = "demo2026";
  session_.pages.password = "http://" + server_.HostAndPort() + endpoints::kPassword;
  PasswordController change(service_, view_);
  change.OnShow();
  EXPECT_EQ(change.state().Caption(C::window), "修改密碼");
  change.state().SetText(C::UserID, "demo");
  change.state().SetText(C::Upassword, "demo2026");
  change.state().SetText(C::Upassword1, "newpass");
  change.state().SetText(C::Upassword2, "newpass");
  struct Case {
    const char* reply;
    const char* message;
    int closes;
  };
  for (Case c : {Case{"1", "用戶名或密碼不對，請核對後再試", 0},
                 Case{"x", "修改失敗，請稍後再試", 0}, Case{"ok", "修改成功", 1}}) {
    SCOPED_TRACE(c.reply);
    server_.Reply(endpoints::kPassword, c.reply);
    view_.Clear();
    change.SubmitForm();
    EXPECT_EQ(view_.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(view_.closes, c.closes);
  }
  EXPECT_EQ(session_.account.password, "demo2026");
  EXPECT_TRUE(fallback_.Requests().empty());
}

}  // namespace
}  // namespace tarvo
