// The credential query and the status report: what a connecting and a connected client ask.
#include <gtest/gtest.h>

#include <thread>

#include "catalogue_documents.h"
#include "protocol/endpoints.h"
#include "service_fixture.h"
#include "util/base64.h"
#include "util/ini.h"
#include "util/scramble.h"
#include "util/split.h"

namespace tarvo::service::testing {
namespace {

using namespace tarvo::endpoints;
using std::chrono::seconds;

// Dial-up credentials as the client takes them from a credential reply.
struct DialCredentials {
  // The name the client dials with; it is empty when the reply gives none.
  std::string user;
  std::string password;
  // True when the reply tells the client to use the account's own password rather than one the
  // reply supplies.
  bool accountCredentialsUsed = false;
  bool operator==(const DialCredentials&) const = default;
};

// Mirrors how the client reads a credential reply. An empty reply gives nothing. The deployment's
// tokenT means dial with the account itself. Otherwise, a non-empty second piece after separatorS1
// carries an issued name and a scrambled password. If not, piece 1 after separatorS2 carries a
// name to use with the account's password.
DialCredentials InterpretCredentialReply(const std::string& reply, const Deployment& d,
                                         const std::string& user, const std::string& password) {
  if (reply.empty()) return {};
  if (reply == d.tokenT) return {user, password, true};
  auto bySeparator1 = Split5(reply, d.separatorS1);
  // The issued name is base64-encoded twice; the password is unscrambled with the deployment's
  // key.
  if (!bySeparator1[1].empty())
    return {Base64Decode(Base64Decode(bySeparator1[0])),
            UnscramblePassword(bySeparator1[1], d.scramble), false};
  auto bySeparator2 = Split5(reply, d.separatorS2);
  // Only the name comes from the reply; the password stays the one the user logged in with.
  return {Base64Decode(Base64Decode(bySeparator2[1])), password, true};
}

class LinkEndpointsTest : public ServiceTest {
 protected:
  // The check code defaults to one derived from the same user and password. Passing one explicitly
  // lets a test send a mismatched code.
  std::string Query(const std::string& server, const std::string& user = kDemoUser,
                    const std::string& password = kDemoPassword,
                    std::optional<std::string> checkCode = std::nullopt) {
    return Post(kCredentialQuery, {{"serverip", server},
                                   {"username", user},
                                   {"Upassword", password},
                                   {"checkcode", checkCode.value_or(CheckCode(user, password))}});
  }

  // A well-formed status report. The xmitdata value 4294967295 is the largest counter accepted;
  // MalformedReportsAreRefusedAndNotCounted shows that 4294967296 is refused.
  static std::vector<FormField> Report(const std::string& uniqueId,
                                       const std::string& server = "198.51.100.14",
                                       const std::string& user = kDemoUser) {
    return {{"serverip", server},   {"userpeerip", "192.0.2.50"}, {"clientip", "10.8.0.6"},
            {"uniqueid", uniqueId}, {"username", user},           {"xmitdata", "4294967295"},
            {"recvdata", "123"},    {"onlinetime", "3600000"}};
  }
  std::string SendReport(const std::vector<FormField>& fields) {
    return Post(kStatusReport, fields);
  }
};

// Each demo line answers according to its credential mode, read back through the client's
// interpretation.
TEST_F(LinkEndpointsTest, EachLineAnswersTheCredentialsItsOperatorChose) {
  int checked = 0;
  for (const Area& area : Data().catalogue().Areas()) {
    for (const Line& line : area.lines) {
      DialCredentials expected;
      switch (line.credentials) {
        case CredentialMode::Own:
          expected = {kDemoUser, kDemoPassword, true};
          break;
        case CredentialMode::Issued:
          expected = {line.dialUser, line.dialPassword, false};
          break;
        case CredentialMode::Prefixed:
          // A prefixed line dials as "vip\demo": the account name behind a fixed prefix, with the
          // account's password.
          expected = {"vip\\demo", kDemoPassword, true};
          break;
      }
      std::string reply = Query(line.address);
      EXPECT_EQ(InterpretCredentialReply(reply, deployment_, kDemoUser, kDemoPassword), expected)
          << line.name << ": " << reply;
      ++checked;
    }
  }
  // All 20 demo lines must have been checked, matching DemoCatalogueOffersEveryKindOfLine.
  EXPECT_EQ(checked, 20);
  // The scrambled password is padded afresh each time; it always comes back the same.
  std::string first = Query("198.51.100.14"), second = Query("198.51.100.14");
  EXPECT_NE(first, second);
  EXPECT_EQ(InterpretCredentialReply(first, deployment_, "", ""),
            InterpretCredentialReply(second, deployment_, "", ""));
}

// Every way of asking without the right account gets "error", which leaves the client no name to
// dial with.
TEST_F(LinkEndpointsTest, ACredentialQueryWithoutTheRightAccountGivesTheClientNoName) {
  NewAccount other;
  other.name = "other";
  other.hashes = HashPassword("other", "otherpw", deployment_);
  other.expiresAt = Now() + kSecondsPerDay;
  // A second real account makes its genuine check code a wrong one for demo.
  ASSERT_TRUE(Data().accounts().Create(other, Now()));
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"check code of another account",
       Query("198.51.100.14", kDemoUser, kDemoPassword, CheckCode("other", "otherpw"))},
      {"check code of another password",
       Query("198.51.100.14", kDemoUser, kDemoPassword, CheckCode(kDemoUser, "x"))},
      {"wrong password",
       Query("198.51.100.14", kDemoUser, "demo2027", CheckCode(kDemoUser, kDemoPassword))},
      {"unknown server", Query("192.0.2.99")},
      {"unknown user", Query("198.51.100.14", "nobody", "whatever")},
      {"no check code", Post(kCredentialQuery, {{"serverip", "198.51.100.14"},
                                                {"username", kDemoUser},
                                                {"Upassword", kDemoPassword}})},
  };
  for (const Case& c : cases) {
    // "error" is compared literally, then run through the interpreter to confirm the client would
    // take no name from it.
    EXPECT_EQ(c.reply, "error") << c.what;
    EXPECT_EQ(InterpretCredentialReply(c.reply, deployment_, kDemoUser, kDemoPassword).user, "")
        << c.what;
  }
  // An expired account gets "expire" rather than "error", so the client can tell the user why.
  ASSERT_TRUE(Data().accounts().SetExpiry(kDemoUser, Now() - 1));
  EXPECT_EQ(Query("198.51.100.14"), "expire");
}

// The account allows two links. Places go to the links that reported first, and a link loses its
// place once its reports go stale.
TEST_F(LinkEndpointsTest, LinksBeyondTheAccountsLimitAreToldE) {
  ASSERT_EQ(Data().accounts().Find(kDemoUser)->maxConnections, 2);
  EXPECT_EQ(SendReport(Report("A")), "ok");
  EXPECT_EQ(SendReport(Report("B")), "ok");
  EXPECT_EQ(SendReport(Report("C")), deployment_.tokenE);
  EXPECT_EQ(SendReport(Report("A")), "ok");  // the links that came first keep going
  EXPECT_EQ(SendReport(Report("B")), "ok");
  EXPECT_EQ(SendReport(Report("C")), deployment_.tokenE);

  // B stops reporting; once it is stale, C's place is free.
  AdvanceClock(seconds(400));
  EXPECT_EQ(SendReport(Report("A")), "ok");
  AdvanceClock(seconds(400));
  EXPECT_EQ(SendReport(Report("C")), "ok");
  EXPECT_EQ(SendReport(Report("B")), deployment_.tokenE);  // B came back too late

  // With the limit lowered to one while A and C are both live, only A, placed earlier, is kept.
  ASSERT_TRUE(Data().accounts().SetConnectionLimit(kDemoUser, 1));
  EXPECT_EQ(SendReport(Report("A")), "ok");
  EXPECT_EQ(SendReport(Report("C")), deployment_.tokenE);
}

// Concurrent first reports from 24 links must leave exactly three places taken.
TEST_F(LinkEndpointsTest, SimultaneousNewLinksNeverExceedTheLimit) {
  constexpr int kClients = 24;
  constexpr int kLimit = 3;
  ASSERT_TRUE(Data().accounts().SetConnectionLimit(kDemoUser, kLimit));
  std::vector<std::string> replies(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // Each thread builds its own HTTP client, session and ServiceClient, so the threads share no
    // client state.
    clients.emplace_back([&, i] {
      CurlHttpClient http;
      Session session;
      ServiceClient client(http, session, deployment_);
      replies[i] =
          client.Post(Url(kStatusReport), Report("link" + std::to_string(i)), kPostTimeoutMs);
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(std::count(replies.begin(), replies.end(), "ok"), kLimit);
  EXPECT_EQ(std::count(replies.begin(), replies.end(), deployment_.tokenE), kClients - kLimit);
  // The stored count of live links must agree with the replies.
  EXPECT_EQ(Data().connections().LiveLinks(Data().accounts().Find(kDemoUser)->id, Now(), 660),
            kLimit);
}

// A report whose clock was read before the others' but whose write comes after them (it waited
// for the database) still comes last: places go by arrival, as the write lock orders them.
TEST_F(LinkEndpointsTest, AReportWrittenLateWithAnEarlierClockDoesNotTakeAnEarlierPlace) {
  // Calls the store directly with chosen timestamps to show that arrival order, not the report's
  // clock, decides places.
  constexpr int kLimit = 3;
  ConnectionReport report;
  report.accountId = Data().accounts().Find(kDemoUser)->id;
  report.maxConnections = kLimit;
  const int64_t now = Now();
  for (const char* link : {"A", "B", "C"}) {
    report.uniqueId = link;
    EXPECT_TRUE(Data().connections().Report(report, now + 1, 660)) << link;
  }
  report.uniqueId = "D";
  // D carries a clock earlier than A, B and C, but arrives after them, so it is refused.
  EXPECT_FALSE(Data().connections().Report(report, now, 660));
  EXPECT_EQ(Data().connections().LiveLinks(report.accountId, now + 1, 660), kLimit);
  // The first three keep their places.
  report.uniqueId = "A";
  EXPECT_TRUE(Data().connections().Report(report, now + 2, 660));
}

TEST_F(LinkEndpointsTest, MalformedReportsAreRefusedAndNotCounted) {
  // "with" changes one field of a valid report; "without" removes one.
  auto with = [](const char* name, const std::string& value) {
    std::vector<FormField> fields = Report("X");
    for (FormField& f : fields)
      if (f.name == name) f.value = value;
    return fields;
  };
  auto without = [](const char* name) {
    std::vector<FormField> fields = Report("X");
    std::erase_if(fields, [&](const FormField& f) { return f.name == name; });
    return fields;
  };
  // The cases cover a counter one past 4294967295, a negative counter, exponent notation, an empty
  // counter, an empty or spaced id, an unknown user and required fields left out.
  std::vector<std::vector<FormField>> cases = {
      with("xmitdata", "4294967296"), with("recvdata", "-1"),
      with("onlinetime", "1e3"),      with("xmitdata", ""),
      with("uniqueid", ""),           with("uniqueid", "a b"),
      with("username", "nobody"),     without("uniqueid"),
      without("onlinetime"),          without("clientip"),
  };
  for (const auto& fields : cases) EXPECT_EQ(SendReport(fields), "error");
  // A refused report must not leave a live link behind.
  EXPECT_EQ(Data().connections().LiveLinks(Data().accounts().Find(kDemoUser)->id, Now(), 660), 0);
  // An empty clientip is accepted, unlike a missing clientip field.
  EXPECT_EQ(SendReport(with("clientip", "")), "ok");  // a link whose address could not be read
}

// The online rate is live links on a line divided by its capacity. With capacity 4, one link gives
// 25% and two give 50%.
TEST_F(LinkEndpointsTest, ComputedOnlineRateFollowsTheLiveLinks) {
  Line line;
  line.area = "电信专线";
  line.name = "电信09";
  line.nameEn = "Telecom 09";
  line.address = "198.51.100.99";
  line.capacity = 4;
  line.credentials = CredentialMode::Issued;
  line.dialUser = "issued9";
  line.dialPassword = "pw9";
  line.mark = "2";
  Data().catalogue().AddLine(line);
  // The limit is raised to ten so that three reports are not refused by the demo account's default
  // limit of two.
  ASSERT_TRUE(Data().accounts().SetConnectionLimit(kDemoUser, 10));
  auto rate = [&] {
    IniDocument ini =
        IniDocument::Parse(Get(std::string(kLineList) + ListQuery(kDemoUser, kDemoPassword)));
    return Split5(ini.ReadString("电信专线", "电信09"), ",")[1];
  };
  EXPECT_EQ(rate(), "0%");
  EXPECT_EQ(SendReport(Report("A", line.address)), "ok");
  EXPECT_EQ(rate(), "25%");
  EXPECT_EQ(SendReport(Report("B", line.address)), "ok");
  // This report goes to a different line, so it does not move the rate of 电信09.
  EXPECT_EQ(SendReport(Report("C", "198.51.100.14")), "ok");
  EXPECT_EQ(rate(), "50%");
  // After 700 seconds with no reports, every link is stale and the rate drops back to "0%".
  AdvanceClock(seconds(700));
  EXPECT_EQ(rate(), "0%");
}

}  // namespace
}  // namespace tarvo::service::testing
