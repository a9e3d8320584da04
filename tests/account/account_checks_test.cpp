/*
 * Tests of the account checks through AccountFixture: the update balloons of the version-check
 * timer, the expiry replies that force a disconnect, and the remaining-days balloon with its
 * per-link limit. A fake scheduler advances time in milliseconds, the server and fallback fixtures
 * return canned replies per endpoint, and the recording main view collects balloons and messages.
 */
#include <gtest/gtest.h>

#include "account_fixture.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using testing::AccountFixture;
using testing::BootstrapLine;
using testing::RecordedBalloon;

class AccountChecksTest : public AccountFixture {
 protected:
  // Points the main and backup hosts at the two fake servers and counts disconnect calls instead
  // of ending a link.
  void SetUp() override {
    session_.service.host = server_.HostAndPort();
    session_.service.backupHost = fallback_.HostAndPort();
    session_.account.userName = "demo";
    session_.account.password = "demo2026";
    checks_.SetDisconnect([this] { ++disconnects_; });
  }
  int disconnects_ = 0;
};

// The first balloon comes at exactly 15000 ms (none at 14999) and the second at 30000. By 45000
// the timer has stopped without adding a third balloon, and another 60000 ms adds nothing.
TEST_F(AccountChecksTest, AnAnnouncedUpdateGivesTwoBalloonsThenTheTimerStops) {
  check_.Reply(endpoints::kBootstrap, BootstrapLine(server_.HostAndPort(), "20.0-1-1"));
  LogIn();
  ASSERT_TRUE(mainWindow_.timer(MainTimer::versionCheck).Running());
  scheduler_.Advance(14999);
  EXPECT_TRUE(mainView_.balloons.empty());
  scheduler_.Advance(1);
  scheduler_.Advance(15000);
  const RecordedBalloon balloon{"更新提示", "已经有更新版本，强烈建议您下载最新版本", 10000};
  EXPECT_EQ(mainView_.balloons, (std::vector<RecordedBalloon>{balloon, balloon}));
  scheduler_.Advance(15000);
  EXPECT_FALSE(mainWindow_.timer(MainTimer::versionCheck).Running());
  scheduler_.Advance(60000);
  EXPECT_EQ(mainView_.balloons.size(), 2u);
}

// Setting updateVersion directly and calling StartVersionCheck needs no login; one 15000 ms
// interval gives the English balloon.
TEST_F(AccountChecksTest, UpdateBalloonsFollowTheLanguage) {
  session_.service.updateVersion = "20.0";
  session_.language = kLangEnglish;
  mainWindow_.StartVersionCheck();
  scheduler_.Advance(15000);
  ASSERT_EQ(mainView_.balloons.size(), 1u);
  EXPECT_EQ(mainView_.balloons[0].title, "Update Info");
  EXPECT_EQ(mainView_.balloons[0].text,
            "There have been updated version, the old version may not be available, we strongly "
            "recommend that you "
            "download the latest version");
}

// Each keyword reply disconnects once, sets the status label and shows one message. The
// traditional case expects the simplified texts as converted by ToTraditional.
TEST_F(AccountChecksTest, ExpiryKeywordsDisconnectAndTellTheUser) {
  struct Case {
    const char* reply;
    int lang;
    std::string status;
    std::string message;
  };
  const Case cases[] = {
      {"expire", kLangSimplified, "已经断开", "此帐户已过期，请及时充值后才能使用此功能"},
      {"useup", kLangEnglish, "Disconnected",
       "This account free test time has run out, please register normal account"},
      {"error", kLangEnglish, "Disconnected",
       "This account  exist error, please contact customer service"},
      {"error", kLangTraditional, ToTraditional("已经断开"),
       ToTraditional("此帐户存在错误，请联系客服人员")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    session_.language = c.lang;
    server_.ClearRequests();
    // The reply is registered only on the language's variant path, so the case also checks which
    // path the check posts to.
    server_.Reply(endpoints::LanguageVariant(endpoints::kExpiryCheck, c.lang), c.reply);
    mainView_.Clear();
    disconnects_ = 0;
    checks_.CheckExpiry();
    EXPECT_EQ(disconnects_, 1);
    EXPECT_EQ(main_.Caption(MainControl::linkStatusLabel), c.status);
    EXPECT_EQ(mainView_.MessageTexts(), std::vector<std::string>{c.message});
    auto posts = server_.Requests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].form, (std::vector<std::pair<std::string, std::string>>{
                                 {"UserID", "demo"}, {"Upassword", "demo2026"}}));
  }
  // No keyword reply shows a balloon, and loggedIn keeps its starting false.
  EXPECT_TRUE(mainView_.balloons.empty());
  EXPECT_FALSE(session_.account.loggedIn);  // untouched
}

// The backup has no reply set up either, and it still gets exactly one request after the main
// server fails.
TEST_F(AccountChecksTest, NoAnswerIsSilent) {
  server_.Fail(endpoints::kExpiryCheck);
  checks_.CheckExpiry();
  EXPECT_EQ(disconnects_, 0);
  EXPECT_TRUE(mainView_.messages.empty());
  EXPECT_TRUE(mainView_.balloons.empty());
  EXPECT_EQ(fallback_.Requests(endpoints::kExpiryCheck).size(), 1u);  // tried on the backup too
}

// A balloon appears only for a label in the interface language, with traditional compared in its
// converted form; text may precede the label, and English matches regardless of case. It also
// needs a number after the colon: 3 and 0 qualify, 4 does not. Each balloon raises expiryHintCount
// to 1 and never disconnects.
TEST_F(AccountChecksTest, RemainingDaysRule) {
  struct Case {
    int lang;
    std::string reply;
    std::string balloonText;  // empty: no balloon
  };
  const Case cases[] = {
      {kLangSimplified, "剩余天数:3", "您的帐户剩余天数为3天，请及时充值"},
      {kLangSimplified, "剩余天数:4", ""},
      {kLangSimplified, "您的剩余天数:0", "您的帐户剩余天数为0天，请及时充值"},
      {kLangSimplified, "remaind day:2", ""},  // English label, Chinese interface
      {kLangSimplified, "剩余天数:abc", ""},
      {kLangSimplified, "剩余天数", ""},
      {kLangEnglish, "Your REMAIND DAY:1", "Your Account remaind day:1day,please top up in time"},
      {kLangEnglish, "剩余天数:1", ""},
      {kLangTraditional, ToTraditional("剩余天数") + ":2",
       ToTraditional("您的帐户剩余天数为") + "2" + ToTraditional("天，请及时充值")},
      {kLangTraditional, "剩余天数:2", ""},  // compared in the traditional form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    session_.language = c.lang;
    // Reset before each case, so the per-link limit never hides a balloon here.
    session_.account.expiryHintCount = 0;
    server_.Reply(endpoints::LanguageVariant(endpoints::kExpiryCheck, c.lang), c.reply);
    mainView_.balloons.clear();
    checks_.CheckExpiry();
    if (!c.balloonText.empty()) {
      ASSERT_EQ(mainView_.balloons.size(), 1u);
      EXPECT_EQ(mainView_.balloons[0].text, c.balloonText);
      EXPECT_EQ(mainView_.balloons[0].title, PickText(c.lang, "Expired prompt", "过期提醒"));
      EXPECT_EQ(mainView_.balloons[0].timeoutMs, 10000);
      EXPECT_EQ(session_.account.expiryHintCount, 1);
    } else {
      EXPECT_TRUE(mainView_.balloons.empty());
      EXPECT_EQ(session_.account.expiryHintCount, 0);
    }
    EXPECT_EQ(disconnects_, 0);
  }
}

// Three ticks 900000 ms apart give three requests but only two balloons. After a stop the requests
// cease; once the count is reset and the check restarted, the next tick gives a third balloon.
TEST_F(AccountChecksTest, AtMostTwoRemainingDaysBalloonsPerLink) {
  server_.Reply(endpoints::kExpiryCheck, "剩余天数:2");
  mainWindow_.StartExpiryCheck();
  scheduler_.Advance(3 * 900000);
  EXPECT_EQ(mainView_.balloons.size(), 2u);
  EXPECT_EQ(server_.Requests(endpoints::kExpiryCheck).size(), 3u);
  // The next link starts counting afresh.
  mainWindow_.StopExpiryCheck();
  session_.account.expiryHintCount = 0;
  scheduler_.Advance(900000);
  EXPECT_EQ(server_.Requests(endpoints::kExpiryCheck).size(), 3u);
  mainWindow_.StartExpiryCheck();
  scheduler_.Advance(900000);
  EXPECT_EQ(mainView_.balloons.size(), 3u);
}

}  // namespace
}  // namespace tarvo
