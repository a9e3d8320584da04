/*
 * Drives the login sequence end to end against the fixture's three canned hosts. Most tests script
 * the bootstrap, login, line-list or route-list replies, call LogIn, and then check three things:
 * the session, the login and main window states, and which host recorded which request. Two plain
 * tests pin the derived keys to fixed digests and fix how a bootstrap line is split into fields.
 * Tests that log in more than once clear loggedIn and reset login_, so each round starts from a
 * fresh OnCreate. Recorded requests pile up across rounds unless ClearRequests is called.
 */
#include <gtest/gtest.h>

#include "account/account_keys.h"
#include "account/bootstrap_reply.h"
#include "account/interface_language.h"
#include "account_fixture.h"

namespace tarvo {
namespace {

using testing::AccountFixture;
using testing::BootstrapLine;
using testing::RecordedMessage;
using testing::ScriptedDialogs;

// The focus targets as the integers LastFocus records, so refusals can be checked for where they
// send the cursor.
constexpr int kUserField = static_cast<int>(LoginControl::userNameEdit);
constexpr int kPasswordField = static_cast<int>(LoginControl::passwordEdit);

// DeriveLoginKeys turns name, password and deployment words into the user, pass and view keys.
// DeriveCheckKeys reads only the userKey and passKey placed in the session and yields the two
// check keys; the same values return after a real login in SecondStageKeysComeFromTheFirstStage.
TEST(AccountKeysTest, DerivedKeysMatchTheServiceChain) {
  // Computed independently with md5sum over the example deployment's words.
  Deployment deployment = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
  LoginKeys keys = DeriveLoginKeys("demo", "demo2026", deployment);
  EXPECT_EQ(keys.userKey, "23043637f93064f7cbf1e7a9bd041ef7");
  EXPECT_EQ(keys.passKey, "cf3643b276519914190f3ba7012ce827");
  // This eight-character string is what a real login keeps as viewKey and sends as viewstr in the
  // line-list and route-list queries.
  EXPECT_EQ(keys.viewStr, "3dd75d3a");
  Session session;
  session.account.userKey = keys.userKey;
  session.account.passKey = keys.passKey;
  DeriveCheckKeys(session, deployment);
  EXPECT_EQ(session.account.checkKeyA, "a74cefefec3e45f1ad5496f35006348a");
  EXPECT_EQ(session.account.checkKeyB, "875980c57a72f38a199732bc77b85513");
}

// The reply is split on '|' into the address pair, the version-mode-switch field, the service
// host, the download link and the ip-change flag. The address before '-' becomes localIp;
// '20.0-3-2' gives version '20.0' and game flag '2'. A link loses its parentheses, stays whole
// without them, and keeps only the text before '(' when some precedes it.
TEST(BootstrapReplyTest, FieldsAndTheirShifting) {
  struct Case {
    const char* reply;
    const char* localIp;
    const char* version;
    const char* gameFlag;
    const char* host;
    const char* url;
    const char* ipChange;
  };
  // In the shifted case 'h:80' has no '-', so it is the whole version and the game flag is empty.
  // The parenthesised link lands unstripped in the host slot, and the trailing '2' becomes the
  // link.
  const Case cases[] = {
      {"1.2.3.4-5.6.7.8|20.0-3-2|h:80|(http://u/x.exe)|2", "1.2.3.4", "20.0", "2", "h:80",
       "http://u/x.exe", "2"},
      {"1.2.3.4-5.6.7.8|20.0-3-2|h:80|http://u/x.exe|2", "1.2.3.4", "20.0", "2", "h:80",
       "http://u/x.exe", "2"},
      {"1.2.3.4-5.6.7.8|20.0-3-2|h:80|see(http://u/x.exe)|2", "1.2.3.4", "20.0", "2", "h:80", "see",
       "2"},
      // An empty first field vanishes: the version field is read as the address field.
      {"|20.0-3-2|h:80|(http://u)|2", "20.0", "h:80", "", "(http://u)", "2", ""},
      {"", "", "", "", "", "", ""},
  };
  // The empty reply yields every field empty rather than failing to parse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    BootstrapReply r = ParseBootstrapReply(c.reply);
    EXPECT_EQ(r.localIp, c.localIp);
    EXPECT_EQ(r.updateVersion, c.version);
    EXPECT_EQ(r.gameRoutesFlag, c.gameFlag);
    EXPECT_EQ(r.serviceHost, c.host);
    EXPECT_EQ(r.updateUrl, c.url);
    EXPECT_EQ(r.ipChangeFlag, c.ipChange);
  }
}

class LoginSequenceTest : public AccountFixture {};

// With no language chosen the warnings come in simplified Chinese. Both checks run before any
// traffic: an empty name focuses the user field, and an empty password focuses the password field.
// The second warning is English because ChooseLanguage relabels at once; the check host never sees
// the bootstrap request.
TEST_F(LoginSequenceTest, EmptyFieldsAreRefusedBeforeAnyRequest) {
  LogIn("", "x");
  EXPECT_EQ(loginView_.messages,
            (std::vector<RecordedMessage>{{MessageIcon::Warning, "账号不能为空"}}));
  EXPECT_EQ(loginView_.LastFocus(), kUserField);
  loginView_.Clear();
  Login().ChooseLanguage(kEntryEnglish);
  LogIn("demo", "");
  EXPECT_EQ(loginView_.messages,
            (std::vector<RecordedMessage>{{MessageIcon::Warning, "Password cannot be empty"}}));
  EXPECT_EQ(loginView_.LastFocus(), kPasswordField);
  EXPECT_TRUE(check_.Requests().empty());
  EXPECT_FALSE(session_.account.loggedIn);
}

// Emptiness is judged on the raw text, but both fields are trimmed before posting. So '   ' passes
// the check and goes out as an empty UserID, and ' pw ' is sent as 'pw'.
TEST_F(LoginSequenceTest, BlankUserNamePassesTheCheckAndIsSentEmpty) {
  LogIn("   ", " pw ");
  auto posts = server_.Requests(endpoints::kLogin);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].form, (std::vector<std::pair<std::string, std::string>>{{"UserID", ""},
                                                                             {"Upassword", "pw"}}));
}

// With the default replies the bootstrap names server_, which becomes the service host, while
// fallback_ becomes the backup. The address pair splits at '-' into the client and bypass
// addresses, and the name is trimmed. The login reply is kept as loginReply and shown after the
// name in the account label.
TEST_F(LoginSequenceTest, SuccessFillsTheSessionTheStatusPanelAndTheLineList) {
  LogIn(" demo ", "demo2026");
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(loginView_.closes, 1);
  EXPECT_TRUE(loginView_.messages.empty());
  EXPECT_GE(loginView_.repaints, 1);
  EXPECT_EQ(session_.service.host, server_.HostAndPort());
  EXPECT_EQ(session_.service.backupHost, fallback_.HostAndPort());
  EXPECT_EQ(session_.service.clientAddress, "203.0.113.7");
  EXPECT_EQ(session_.service.bypassAddress, "198.51.100.9");
  EXPECT_EQ(session_.account.userName, "demo");
  EXPECT_EQ(session_.account.password, "demo2026");
  EXPECT_EQ(session_.account.loginReply, "2026-12-31");
  EXPECT_EQ(session_.account.viewKey, "3dd75d3a");
  EXPECT_EQ(session_.pages.topUp, "http://" + server_.HostAndPort() + endpoints::kTopUp);
  EXPECT_EQ(session_.pages.news, "http://" + server_.HostAndPort() + "/tarvoclient199/gg.htm");
  EXPECT_EQ(main_.Caption(MainControl::accountUserLabel), "用户名：demo  2026-12-31");
  EXPECT_EQ(main_.Caption(MainControl::linkStatusLabel), "未连接");
  EXPECT_EQ(main_.Caption(MainControl::linkAddressLabel), "本地IP为：203.0.113.7");
  ASSERT_EQ(session_.catalogue.lineList.SectionNames(), std::vector<std::string>{"香港"});

  auto post = server_.Requests(endpoints::kLogin).at(0);
  EXPECT_EQ(post.form, (std::vector<std::pair<std::string, std::string>>{
                           {"UserID", "demo"}, {"Upassword", "demo2026"}}));
  auto list = server_.Requests(endpoints::kLineList).at(0);
  EXPECT_EQ(list.query, "viewstr=3dd75d3a&&viewuser=demo");
  EXPECT_TRUE(server_.Requests(endpoints::kRouteList).empty());  // game switch "1"
  EXPECT_TRUE(fallback_.Requests().empty());
}

// Each refusal keyword maps to its message in the chosen language, shown with no icon, with focus
// back on the user field. Only keyword refusals also leave the message visible in the progress
// label; an empty reply or a failed post hides it. The loop reuses one controller, and no case
// ever reaches the line list.
TEST_F(LoginSequenceTest, EachReplyKeywordIsRefusedWithItsMessage) {
  struct Case {
    const char* reply;  // nullptr: the post fails on both hosts
    int lang;
    const char* message;
    bool progressShown;
  };
  const Case cases[] = {
      {"error", kEntrySimplified, "用户名或密码错误", true},
      {"expire", kEntrySimplified, "此帐户已过期，请及时充值后才能使用此功能", true},
      {"useup", kEntryEnglish,
       "This account free test time has run out, please register normal account", true},
      {"error", kEntryTraditional, "用戶名或密碼錯誤", true},
      {"", kEntrySimplified, "服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试", false},
      {nullptr, kEntryEnglish,
       "network quality is poor, please try connecting again or try again later", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "(no answer)");
    // The reply is registered on the language variant of the login path, because the post goes to
    // the variant of the chosen language.
    std::string path = endpoints::LanguageVariant(endpoints::kLogin, LangModeOfEntry(c.lang));
    if (c.reply)
      server_.Reply(path, c.reply);
    else
      server_.Fail(path);
    loginView_.Clear();
    Login().ChooseLanguage(c.lang);
    LogIn();
    EXPECT_EQ(loginView_.messages, (std::vector<RecordedMessage>{{MessageIcon::None, c.message}}));
    EXPECT_EQ(loginView_.LastFocus(), kUserField);
    EXPECT_EQ(LoginState().Visible(LoginControl::progressLabel), c.progressShown);
    if (c.progressShown) {
      EXPECT_EQ(LoginState().Caption(LoginControl::progressLabel), c.message);
    }
    EXPECT_FALSE(session_.account.loggedIn);
    EXPECT_EQ(loginView_.closes, 0);
  }
  EXPECT_EQ(server_.Requests(endpoints::kLineList).size(), 0u);
}

TEST_F(LoginSequenceTest, AKeywordFollowedByABlankIsSuccessText) {
  // Only an exact, lower-case keyword refuses. A trailing blank, newline, CRLF or a capital letter
  // turns the reply into success text, stored unchanged.
  for (const char* reply : {"error ", "expire\n", "useup\r\n", "Error"}) {
    SCOPED_TRACE(reply);
    session_.account.loggedIn = false;
    server_.Reply(endpoints::kLogin, reply);
    login_.reset();
    LogIn();
    EXPECT_TRUE(session_.account.loggedIn);
    EXPECT_EQ(session_.account.loginReply, reply);
  }
}

// When the check host fails, the bootstrap comes from fallback_ and the roles swap. fallback_
// becomes the service host that gets the login and line list, and the host the bootstrap named
// becomes the backup. An empty line-list reply still counts as success, and server_ sees nothing.
TEST_F(LoginSequenceTest, BootstrapFallsBackAndSwapsTheHosts) {
  check_.Fail(endpoints::kBootstrap);
  fallback_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort()));
  fallback_.Reply(endpoints::kLogin, "fallback ok");
  fallback_.Reply(endpoints::kLineList, "");
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(session_.service.host, fallback_.HostAndPort());
  EXPECT_EQ(session_.service.backupHost, server_.HostAndPort());
  EXPECT_EQ(session_.account.loginReply, "fallback ok");
  EXPECT_TRUE(server_.Requests().empty());
}

// When both bootstrap sources fail, the busy-network message appears and the progress label stays
// hidden. fallback_ is asked exactly once, and neither host receives a login post.
TEST_F(LoginSequenceTest, NoBootstrapAnswerStopsWithoutAPost) {
  check_.Fail(endpoints::kBootstrap);
  LogIn();
  EXPECT_EQ(loginView_.MessageTexts(),
            std::vector<std::string>{"服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"});
  EXPECT_FALSE(LoginState().Visible(LoginControl::progressLabel));
  EXPECT_EQ(fallback_.Requests(endpoints::kBootstrap).size(), 1u);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(fallback_.Requests(endpoints::kLogin).empty());
}

TEST_F(LoginSequenceTest, ABootstrapNamingMoreThanHostAndPortIsRefusedAndNothingIsPosted) {
  // The host slot must hold host[:port]: a path or query there would carry the credentials to
  // another address, and the empty first field of a shifted reply moves the download address
  // into that slot (the fields are still taken as they fall; such a reply names no host).
  const std::string collect = server_.HostAndPort() + "/collect?x=";
  // shown is the address as quoted in the message. Longer addresses are cut to kShownHostLength
  // characters plus '...', and the newline appears as '?'.
  struct Case {
    std::string reply;
    bool fromFallback;
    std::string shown;
  } cases[] = {
      {BootstrapLine(collect), false, collect},
      {"|19.9-1-2|" + server_.HostAndPort() + "|(http://u)|2", false, "(http://u)"},
      {BootstrapLine(std::string(100, 'h') + "/x"), false,
       std::string(kShownHostLength, 'h') + "..."},
      {BootstrapLine("a\nb:80"), false, "a?b:80"},
      {BootstrapLine(collect), true, collect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    if (c.fromFallback) {
      check_.Fail(endpoints::kBootstrap);
      fallback_.Reply(endpoints::kBootstrap, c.reply);
    } else {
      check_.Reply(endpoints::kBootstrap, c.reply);
    }
    // Only messages are cleared between rounds; the same controller handles every refused login.
    loginView_.messages.clear();
    LogIn();
    EXPECT_EQ(loginView_.MessageTexts(),
              std::vector<std::string>{"服务器返回的地址 \"" + c.shown +
                                       "\" 无效，未向其发送任何数据，请稍后再试"});
    EXPECT_FALSE(LoginState().Visible(LoginControl::progressLabel));
    EXPECT_FALSE(session_.account.loggedIn);
    EXPECT_TRUE(server_.Requests(endpoints::kLogin).empty());
    EXPECT_TRUE(fallback_.Requests(endpoints::kLogin).empty());
  }
  // Setting session_.language directly, without ChooseLanguage, switches this message to English,
  // so its language is read from the session at refusal time.
  session_.language = kLangEnglish;
  check_.Reply(endpoints::kBootstrap, BootstrapLine(collect));
  loginView_.messages.clear();
  LogIn();
  EXPECT_EQ(loginView_.MessageTexts(),
            std::vector<std::string>{"The service named an invalid server address \"" + collect +
                                     "\", nothing was sent to it. Please try again later."});
}

// Mode 3 in '20.0-3-1' forces the update. The window closes, the unparenthesised link opens in the
// shell, nothing is posted and no dialog opens, while the main window's version-check timer is
// left running.
TEST_F(LoginSequenceTest, ForcedUpdateOpensTheDownloadAndEnds) {
  check_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort(), "20.0-3-1"));
  LogIn();
  EXPECT_EQ(loginView_.closes, 1);
  EXPECT_EQ(shell_.opened, std::vector<std::string>{"http://downloads.example/tarvo.exe"});
  EXPECT_TRUE(server_.Requests(endpoints::kLogin).empty());
  EXPECT_FALSE(session_.account.loggedIn);
  EXPECT_TRUE(mainWindow_.timer(MainTimer::versionCheck).Running());
  EXPECT_TRUE(dialogs_.opened.empty());
}

TEST_F(LoginSequenceTest, ForcedUpdateNeverOpensALocalProgram) {
  check_.Reply(endpoints::kBootstrap,
               BootstrapLine(server_.HostAndPort(), "20.0-3-1", "(file:///usr/bin/xterm)"));
  LogIn();
  EXPECT_EQ(loginView_.closes, 1);
  EXPECT_TRUE(shell_.opened.empty());
}

// Mode 1 offers the update through the dialog, unlike the default '19.9-1-1' in
// NoAnnouncementLeavesTheVersionCheckStopped. The scripted Later answer lets the login go on and
// resets updateHintCount from 5 to 0. The Download answer records updateChosen, opens the link and
// closes the window a second time without a post.
TEST_F(LoginSequenceTest, OfferedUpdateAsksAndFollowsTheChoice) {
  check_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort(), "20.0-1-1"));
  session_.account.updateHintCount = 5;
  LogIn();  // "下次再说": the login goes on
  EXPECT_EQ(dialogs_.opened, std::vector<std::string>{"update"});
  EXPECT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(session_.account.updateHintCount, 0);
  EXPECT_TRUE(mainWindow_.timer(MainTimer::versionCheck).Running());
  EXPECT_TRUE(shell_.opened.empty());

  session_.account.loggedIn = false;
  // Clearing server_ first makes the empty-post check below cover only this second round.
  server_.ClearRequests();
  login_.reset();
  dialogs_.updateAnswer = ScriptedDialogs::UpdateAnswer::Download;
  LogIn();
  EXPECT_TRUE(session_.service.updateChosen);
  EXPECT_EQ(shell_.opened, std::vector<std::string>{"http://downloads.example/tarvo.exe"});
  EXPECT_EQ(loginView_.closes, 2);
  EXPECT_TRUE(server_.Requests(endpoints::kLogin).empty());
  EXPECT_FALSE(session_.account.loggedIn);
}

TEST_F(LoginSequenceTest, NoAnnouncementLeavesTheVersionCheckStopped) {
  LogIn();
  EXPECT_FALSE(mainWindow_.timer(MainTimer::versionCheck).Running());
  EXPECT_TRUE(dialogs_.opened.empty());
}

// server_ fails the login post and fallback_ answers it, so fallback_ becomes the host for
// everything after. The registration page, the line list and a later expiry check by the main
// window's account checks all go there.
TEST_F(LoginSequenceTest, FailoverMovesServerHostForEveryLaterRequest) {
  server_.Fail(endpoints::kLogin);
  fallback_.Reply(endpoints::kLogin, "ok from backup");
  fallback_.Reply(endpoints::kLineList, "[a]\nk=v\n");
  fallback_.Reply(endpoints::kExpiryCheck, "剩余天数:30");
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(session_.service.host, fallback_.HostAndPort());
  EXPECT_EQ(session_.pages.registration,
            "http://" + fallback_.HostAndPort() + endpoints::kRegister);
  EXPECT_EQ(fallback_.Requests(endpoints::kLineList).size(), 1u);
  EXPECT_TRUE(server_.Requests(endpoints::kLineList).empty());
  // server_ already holds the failed login post, so it is cleared to isolate the expiry check.
  server_.ClearRequests();
  checks_.CheckExpiry();
  EXPECT_EQ(fallback_.Requests(endpoints::kExpiryCheck).size(), 1u);
  EXPECT_TRUE(server_.Requests().empty());
}

// English and traditional logins use the paths ending _en and _tw, overridden here. The
// account-label prefix follows the language, while the service's reply text is shown as received.
TEST_F(LoginSequenceTest, EnglishAndTraditionalUseTheLanguageVariants) {
  server_.Reply("/sysadmin/useradmin/userchecktarvo199_en.php", "valid");
  server_.Reply("/sysadmin/useradmin/vpnlisttarvo199_en.php", "[HK]\nx=y\n");
  Login().ChooseLanguage(kEntryEnglish);
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  EXPECT_EQ(session_.catalogue.lineList.SectionNames(), std::vector<std::string>{"HK"});
  EXPECT_EQ(main_.Caption(MainControl::accountUserLabel), "UserName：demo  valid");
  EXPECT_EQ(main_.Caption(MainControl::linkAddressLabel), "Local IP：203.0.113.7");

  session_.account.loggedIn = false;
  login_.reset();
  server_.Reply("/sysadmin/useradmin/userchecktarvo199_tw.php", "简体回复");
  Login().ChooseLanguage(kEntryTraditional);
  LogIn();
  ASSERT_TRUE(session_.account.loggedIn);
  // The service's own text is never converted.
  EXPECT_EQ(main_.Caption(MainControl::accountUserLabel), "用戶名：demo  简体回复");
}

// The third part of the update field is the game switch, and only '2' fetches the route list, with
// the line list's view query. A non-empty reply replaces the items with its section names. An
// empty reply keeps the items but still selects entry 0. Switch '1' or an empty switch leaves the
// list untouched and unselected (-1).
TEST_F(LoginSequenceTest, RouteListIsFetchedOnlyWithTheGameSwitch) {
  struct Case {
    const char* update;  // version-mode-game switch
    const char* routeReply;
    std::vector<std::string> items;
    int requests;
  };
  const std::vector<Case> cases = {
      {"19.9-1-2", "[全部游戏]\n1=a\n[英雄联盟]\n1=b\n", {"全部游戏", "英雄联盟"}, 1},
      {"19.9-1-2", "", {"old"}, 1},  // an empty reply keeps the list and selects its first entry
      {"19.9-1-1", "[x]\n", {"old"}, 0},
      {"19.9-1-", "[x]\n", {"old"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    check_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort(), c.update));
    server_.Reply(endpoints::kRouteList, c.routeReply);
    server_.ClearRequests();
    // Seeding 'old' each round shows whether a reply replaced the items.
    main_.SetItems(MainControl::routeSetList, {"old"});
    session_.account.loggedIn = false;
    login_.reset();
    LogIn();
    ASSERT_TRUE(session_.account.loggedIn);
    auto requests = server_.Requests(endpoints::kRouteList);
    ASSERT_EQ(static_cast<int>(requests.size()), c.requests);
    if (c.requests) {
      EXPECT_EQ(requests[0].query, "viewstr=3dd75d3a&&viewuser=demo");
    }
    EXPECT_EQ(main_.Items(MainControl::routeSetList), c.items);
    EXPECT_EQ(main_.ItemIndex(MainControl::routeSetList), c.requests ? 0 : -1);
  }
  // The catalogue still holds the first case's sections, so the later empty reply did not clear
  // it.
  EXPECT_EQ(session_.catalogue.routeList.SectionNames(),
            (std::vector<std::string>{"全部游戏", "英雄联盟"}));
}

// A failed line-list request does not fail the login; it empties the catalogue rather than leaving
// the stale section.
TEST_F(LoginSequenceTest, AFailedLineListLeavesAnEmptyCatalogue) {
  session_.catalogue.lineList = IniDocument::Parse("[stale]\na=b\n");
  server_.Fail(endpoints::kLineList);
  LogIn();
  EXPECT_TRUE(session_.account.loggedIn);
  EXPECT_TRUE(session_.catalogue.lineList.Empty());
}

TEST_F(LoginSequenceTest, ClosingTheWindowDuringARequestAbandonsTheLogin) {
  // The window stays responsive while a request waits; a close then wins over a late success.
  loginView_.onRepaint = [this] { login_->Quit(); };
  LogIn();
  EXPECT_FALSE(session_.account.loggedIn);
  EXPECT_TRUE(server_.Requests(endpoints::kLogin).empty());
}

// The keys a real login leaves in the session lead to the standalone test's check keys. So the
// login stores userKey and passKey exactly as DeriveLoginKeys computes them.
TEST_F(LoginSequenceTest, SecondStageKeysComeFromTheFirstStage) {
  LogIn();
  DeriveCheckKeys(session_, deployment_);
  EXPECT_EQ(session_.account.checkKeyA, "a74cefefec3e45f1ad5496f35006348a");
  EXPECT_EQ(session_.account.checkKeyB, "875980c57a72f38a199732bc77b85513");
}

}  // namespace
}  // namespace tarvo
