/*
 * Tests for three parts of the line catalogue: decoding one scrambled line entry into a
 * LineRecord, filling the fixed-size game route array from a named route set, and downloading the
 * line and route lists from a canned service. Each fixture builds a MainWindowWorld, which
 * supplies the scramble, the session and the HTTP stack. Decoding is checked field by field across
 * languages, including malformed entries that throw. Route loading counts how often the link
 * address is asked for. Downloads are checked through the exact "path?query" strings the service
 * recorded.
 */
#include "lines/line_catalogue.h"

#include <gtest/gtest.h>

#include "protocol/endpoints.h"
#include "support/canned_service.h"
#include "support/main_window_fixture.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;

class DecodeLineEntryTest : public ::testing::Test {
 protected:
  // Scrambles the address with the world's scramble and passes that same scramble to the decoder,
  // so a correct decode gives "vpn1.example.net" back in plain text.
  std::shared_ptr<LineRecord> Decode(const std::string& rest, int lang = kLangSimplified) {
    return DecodeLineEntry("HK-01", world_.Scrambled("vpn1.example.net") + rest, lang,
                           world_.app.deployment.scramble);
  }
  MainWindowWorld world_;
};

TEST_F(DecodeLineEntryTest, FieldsFollowTheSplittingRule) {
  struct Case {
    const char* rest;  // the value after the scrambled address
    const char* onlineRate;
    const char* modeTwoSupport;
    const char* groupCode;
  };
  // Trace of ",,1,3": the empty piece is dropped, leaving 1 and 3, so the online rate reads "1",
  // the third field is 3 and not 1 (unsupported), and there is no fourth field, so the group code
  // stays empty.
  const Case cases[] = {
      {",95%,1,3", "95%", "支持", "3"},
      {",95%,0,3", "95%", "不支持", "3"},
      {",95%,-1,3", "95%", "不支持", "3"},
      // An empty field vanishes: the later ones move one place to the left.
      {",,1,3", "1", "不支持", ""},
      // Fifth and sixth fields are ignored.
      {",80%,1,4,x,y", "80%", "支持", "4"},
      // The third field is read as a decimal integer, blanks in front allowed.
      {",80%, 1,5", "80%", "支持", "5"},
      {",80%,1", "80%", "支持", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    std::shared_ptr<LineRecord> line = Decode(c.rest);
    EXPECT_EQ(line->name, "HK-01");
    EXPECT_EQ(line->ip, "vpn1.example.net");
    EXPECT_EQ(line->delay, "NA");
    EXPECT_EQ(line->pingsLost, 0);
    EXPECT_EQ(line->onlineRate, c.onlineRate);
    EXPECT_EQ(line->modeTwoSupport, c.modeTwoSupport);
    EXPECT_EQ(line->groupCode, c.groupCode);
    EXPECT_EQ(line->pingsSent, 0);
  }
}

TEST_F(DecodeLineEntryTest, AThirdFieldThatIsNotADecimalIntegerIsMalformed) {
  // Of these, ",95%" has no third field at all, and ",95%,,," loses its empty pieces and so has
  // none either; "yes" and "1.0" are not decimal integers.
  for (const char* rest : {",95%,yes,3", ",95%,1.0,3", ",95%", ",95%,,,"}) {
    SCOPED_TRACE(rest);
    try {
      Decode(rest);
      ADD_FAILURE() << "accepted";
    } catch (const MalformedLineEntry& error) {
      EXPECT_EQ(error.lineName(), "HK-01");
      // The message must name the line in both English and Simplified, so a user can find the bad
      // entry.
      EXPECT_NE(MalformedEntryMessage(error, kLangEnglish).find("HK-01"), std::string::npos);
      EXPECT_NE(MalformedEntryMessage(error, kLangSimplified).find("HK-01"), std::string::npos);
    }
  }
}

TEST_F(DecodeLineEntryTest, ModeTwoTextsSpeakTheInterfaceLanguage) {
  // Only English has its own texts ("yes" and "-"); Traditional and the unset language both get
  // the Chinese texts, as the two cases below show.
  EXPECT_EQ(Decode(",95%,1,3", kLangEnglish)->modeTwoSupport, "yes");
  EXPECT_EQ(Decode(",95%,2,3", kLangEnglish)->modeTwoSupport, "-");
  EXPECT_EQ(Decode(",95%,1,3", kLangTraditional)->modeTwoSupport,
            "支持");  // the same in both scripts
  EXPECT_EQ(Decode(",95%,2,3", kLangTraditional)->modeTwoSupport, "不支持");
  EXPECT_EQ(Decode(",95%,2,3", kLangUnset)->modeTwoSupport, "不支持");
}

// ---------------------------------------------------------------------------------------------

class LoadGameRoutesTest : public ::testing::Test {
 protected:
  // The route array starts at full capacity. The route list holds each language's all-games set, a
  // Warcraft set whose entries cover every kind of hole, and a section with no entries.
  LoadGameRoutesTest() : routes_(kRouteListCapacity) {
    routeList_ = IniDocument::Parse(
        "[全部游戏]\n1=1.0.0.0|255.0.0.0\n"
        "[global]\n1=2.0.0.0|255.0.0.0\n"
        "[Warcraft]\n"
        "a=10.1.0.0|255.255.0.0\n"
        "b=10.2.0.0\n"  // no mask: a hole
        "c=10.3.0.0|255.255.0.0|ignored|pieces\n"
        "d=\n"                           // empty: a hole
        "e=|255.255.0.0\n"               // the empty piece vanishes: no mask, a hole
        "f=||10.6.0.0||255.255.255.0\n"  // empty pieces vanish: destination and mask
        "a=10.7.0.0|255.255.0.0\n"       // keys are not interpreted
        "[Empty]\n");
  }

  // The gateway comes from the lambda, which counts each call; passing std::nullopt makes the link
  // report no address.
  void Load(std::string_view name, int lang, std::optional<std::string> client = "10.8.0.6") {
    LoadGameRoutes(
        routeList_, name, lang,
        [&] {
          ++addressQueries_;
          return client;
        },
        routes_);
  }

  IniDocument routeList_;
  GameRoutes routes_;
  int addressQueries_ = 0;
};

// Entry order decides the position: a→0, b→1 (no mask), c→2, d→3, e→4, f→5, and the repeated key
// a→6. Position 1 starts as "old", so its hole shows that a skipped entry clears only the
// destination.
TEST_F(LoadGameRoutesTest, EntriesFillTheirPositionsAndSkippedOnesLeaveHoles) {
  routes_[1] = {"9.9.9.9", "255.255.255.255", "old"};
  Load("warcraft", kLangSimplified);  // set names match in any letter case
  const GameRoute expected[] = {
      {"10.1.0.0", "255.255.0.0", "10.8.0.6"},
      {"", "255.255.255.255", "old"},
      {"10.3.0.0", "255.255.0.0", "10.8.0.6"},
      {"", "", ""},
      {"", "", ""},
      {"10.6.0.0", "255.255.255.0", "10.8.0.6"},
      {"10.7.0.0", "255.255.0.0", "10.8.0.6"},
      {"", "", ""},
  };
  // Position 7 comes after the last entry and must stay untouched and empty.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(routes_[i].destination, expected[i].destination);
    EXPECT_EQ(routes_[i].mask, expected[i].mask);
    EXPECT_EQ(routes_[i].gateway, expected[i].gateway);
  }
}

TEST_F(LoadGameRoutesTest, TheAllGamesSetOfTheLanguageLeavesTheArrayEmpty) {
  struct Case {
    const char* name;
    int lang;
    bool empty;
  };
  const std::string traditional = ToTraditional("全部游戏");
  // Traditional is taken for Simplified and unset acts as Simplified. "GLOBAL" is not taken in
  // English, so this name match is case-sensitive, unlike the set-name lookup.
  const Case cases[] = {
      {"global", kLangEnglish, true},
      {"全部游戏", kLangSimplified, true},
      {traditional.c_str(), kLangTraditional, true},
      {traditional.c_str(), kLangSimplified, true},
      {"全部游戏", kLangUnset, true},
      // Another language's all-games name is an ordinary route set.
      {"global", kLangSimplified, false},
      {"全部游戏", kLangEnglish, false},
      {"GLOBAL", kLangEnglish, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.lang));
    routes_[0] = {"9.9.9.9", "255.0.0.0", "gw"};
    addressQueries_ = 0;
    Load(c.name, c.lang);
    EXPECT_EQ(routes_[0].destination.empty(), c.empty);
    // An all-games set asks nothing of the link, and an ordinary set asks exactly once, however
    // many entries it has.
    EXPECT_EQ(addressQueries_, c.empty ? 0 : 1);  // the link is asked only when routes follow
  }
}

TEST_F(LoadGameRoutesTest, EmptyNameChangesNothingAndUnknownSetsClear) {
  routes_[0] = {"9.9.9.9", "255.0.0.0", "gw"};
  // An empty name returns before touching the array, so old destinations survive; a missing or
  // empty set clears them.
  Load("", kLangSimplified);
  EXPECT_EQ(routes_[0].destination, "9.9.9.9");
  EXPECT_EQ(addressQueries_, 0);

  Load("NoSuchGame", kLangSimplified);
  EXPECT_EQ(routes_[0].destination, "");
  EXPECT_EQ(routes_[0].gateway, "gw");  // only destinations are cleared

  Load("Empty", kLangSimplified);
  EXPECT_EQ(routes_[0].destination, "");
}

TEST_F(LoadGameRoutesTest, NoLinkAddressGivesAnEmptyGateway) {
  Load("Warcraft", kLangSimplified, std::nullopt);
  EXPECT_EQ(routes_[0].destination, "10.1.0.0");
  EXPECT_EQ(routes_[0].gateway, "");
}

TEST_F(LoadGameRoutesTest, EntriesBeyondTheArrayAreIgnored) {
  std::string text = "[Big]\n";
  // Each destination encodes its index i in the last three octets, so the destination read back
  // shows which entry filled a slot.
  for (std::size_t i = 0; i < kRouteListCapacity + 5; ++i)
    text += "r" + std::to_string(i) + "=10." + std::to_string(i / 65536 % 256) + "." +
            std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "|255.255.255.255\n";
  routeList_ = IniDocument::Parse(text);
  Load("Big", kLangSimplified);
  ASSERT_EQ(routes_.size(), kRouteListCapacity);
  EXPECT_EQ(routes_.front().destination, "10.0.0.0");
  EXPECT_EQ(routes_.back().destination, "10.0.78.31");  // entry 20000
}

// ---------------------------------------------------------------------------------------------

class CatalogueDownloadTest : public ::testing::Test {
 protected:
  // The session points at the canned service and carries a view key and user name, so the tests
  // can check where each request's query parameters come from.
  CatalogueDownloadTest() : client_(world_.http, world_.app.session, world_.app.deployment) {
    Session& session = world_.app.session;
    session.service.host = service_.HostAndPort();
    session.account.viewKey = "abcd1234";
    session.account.userName = "alice";
  }

  // Every request as "path?query".
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const testing::RecordedRequest& r : service_.Requests())
      requests.push_back(r.path + "?" + r.query);
    return requests;
  }

  MainWindowWorld world_;
  testing::CannedService service_;
  ServiceClient client_;
};

TEST_F(CatalogueDownloadTest, LoginLoadsTheLineListAndTheRouteListOnlyWhenOffered) {
  service_.Reply("/sysadmin/useradmin/vpnlisttarvo199_en.php", "[香港]\nHK1=x,1,1,1\n");
  service_.Reply("/sysadmin/gameapi/routelisttarvo199_en.php",
                 "[global]\n[Warcraft]\n1=10.0.0.0|255.0.0.0\n");
  Session& session = world_.app.session;
  session.language = kLangEnglish;

  session.service.gameRoutesOffered = false;
  // Without route sets on offer only the line list is fetched and no names come back. The query
  // uses the user name passed in ("bob"), not the session's.
  EXPECT_EQ(DownloadListsAfterLogin(client_, "bob"), std::nullopt);
  EXPECT_EQ(session.catalogue.lineList.SectionNames(), std::vector<std::string>{"香港"});
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0],
            "/sysadmin/useradmin/vpnlisttarvo199_en.php?viewstr=abcd1234&&viewuser=bob");

  session.service.gameRoutesOffered = true;
  auto names = DownloadListsAfterLogin(client_, "bob");
  ASSERT_TRUE(names);
  // With route sets offered, the section names come back in file order, and the route list is
  // stored so a lookup is found whatever the letter case.
  EXPECT_EQ(*names, (std::vector<std::string>{"global", "Warcraft"}));
  EXPECT_EQ(Requests().back(),
            "/sysadmin/gameapi/routelisttarvo199_en.php?viewstr=abcd1234&&viewuser=bob");
  EXPECT_TRUE(session.catalogue.routeList.FindSection("warcraft"));
}

TEST_F(CatalogueDownloadTest, EmptyRepliesGiveAnEmptyCatalogueAndNoRouteSets) {
  Session& session = world_.app.session;
  session.catalogue.lineList = IniDocument::Parse("[old]\na=b\n");
  session.service.gameRoutesOffered = true;
  service_.Reply(endpoints::kLineList, "");
  service_.Reply(endpoints::kRouteList, "");
  // An empty reply replaces the old catalogue with an empty one rather than keeping it. Both lists
  // are still requested, and an empty route list yields no names.
  EXPECT_EQ(DownloadListsAfterLogin(client_, "bob"), std::nullopt);
  EXPECT_TRUE(session.catalogue.lineList.Empty());
  EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(CatalogueDownloadTest, RefreshAsksForUserNameAndReportsAnEmptyReply) {
  // Before any reply is set up the service returns nothing, which comes back as nullopt.
  EXPECT_EQ(DownloadRefreshedLineList(client_), std::nullopt);
  service_.Reply(endpoints::kLineListRefresh, "[new]\nN1=x,1,1,1\n");
  auto refreshed = DownloadRefreshedLineList(client_);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->SectionNames(), std::vector<std::string>{"new"});
  // Refresh takes the user name from the session ("alice"), unlike the login download.
  EXPECT_EQ(Requests().back(),
            "/sysadmin/useradmin/flushvpnlisttarvo199.php?viewstr=abcd1234&&viewuser=alice");
}

}  // namespace
}  // namespace tarvo
