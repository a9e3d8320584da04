// Line list, refresh, route list, game pages and static pages, read with the client's parsers.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <regex>
#include <set>

#include "catalogue_documents.h"
#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "service_fixture.h"
#include "util/chinese.h"
#include "util/codepage.h"
#include "util/ini.h"
#include "util/scramble.h"
#include "util/split.h"
#include "validation.h"

namespace tarvo::service::testing {
namespace {

using namespace tarvo::endpoints;

// Each list test repeats its checks once for each of these three language codes.
constexpr int kLanguages[] = {kLangSimplified, kLangEnglish, kLangTraditional};

// Adds a List helper to the shared service fixture so that every list endpoint can be asked in any
// language variant.
class CatalogueEndpointsTest : public ServiceTest {
 protected:
  // The query is appended exactly as given. It must therefore carry its own leading "?", as the
  // strings in ListsNeedTheKeyOfTheNamedAccount do. An empty query asks with no keys at all.
  std::string List(const char* path, int lang, const std::string& query) {
    return Get(endpoints::LanguageVariant(path, lang) + query);
  }
};

// The line list and its refresh variant must return identical text. Areas become INI sections and
// lines become entries, compared by position, so the service must keep the catalogue's order.
TEST_F(CatalogueEndpointsTest, LineListHoldsEveryAreaAndLineInTheClientsFormat) {
  std::vector<Area> areas = Data().catalogue().Areas();
  // The demo catalogue's four areas fix the section count that the loop below compares against.
  ASSERT_EQ(areas.size(), 4u);
  for (int lang : kLanguages) {
    std::string text = List(kLineList, lang, ListQuery(kDemoUser, kDemoPassword));
    // The refresh endpoint is only correct if it is byte-for-byte the same as the plain list in
    // every language.
    EXPECT_EQ(List(kLineListRefresh, lang, ListQuery(kDemoUser, kDemoPassword)), text);
    IniDocument ini = IniDocument::Parse(text);
    // Sections are matched to areas by index, so an extra, missing or reordered section fails here
    // or at the name check.
    ASSERT_EQ(ini.Sections().size(), areas.size()) << lang;
    for (std::size_t a = 0; a < areas.size(); ++a) {
      const IniSection& section = ini.Sections()[a];
      EXPECT_EQ(section.name, CatalogueName(areas[a].name, areas[a].nameEn, lang));
      ASSERT_EQ(section.entries.size(), areas[a].lines.size());
      for (std::size_t l = 0; l < areas[a].lines.size(); ++l) {
        const Line& line = areas[a].lines[l];
        const IniEntry& entry = section.entries[l];
        EXPECT_EQ(entry.key, CatalogueName(line.name, line.nameEn, lang));
        // Fields are read by position: 0 is the scrambled address, 1 the online rate, 2 the L2TP
        // flag and 3 the mark.
        auto fields = Split5(entry.value, ",");
        // The published address is scrambled with the deployment's key, so it only matches after
        // UnscrambleAddress undoes it.
        EXPECT_EQ(UnscrambleAddress(fields[0], deployment_.scramble), line.address) << entry.value;
        // A line with no stored rate must be published as "0%" rather than an empty field.
        EXPECT_EQ(fields[1], line.onlineRate.empty() ? "0%" : line.onlineRate);
        EXPECT_EQ(fields[2], line.l2tp ? "1" : "0");
        EXPECT_EQ(fields[3], line.mark) << entry.key;
      }
    }
  }
}

// Guards the demo data itself. Other tests count on 20 lines, exactly one line given by host name,
// marks "" and "1" to "7", and all three credential modes.
TEST_F(CatalogueEndpointsTest, DemoCatalogueOffersEveryKindOfLine) {
  std::set<std::string> marks;
  std::set<CredentialMode> modes;
  int lines = 0, hostNames = 0;
  for (const Area& area : Data().catalogue().Areas()) {
    for (const Line& line : area.lines) {
      ++lines;
      marks.insert(line.mark);
      // Only lines marked "2" or left unmarked count toward the credential modes, so each mode
      // must appear on such a line.
      if (line.mark == "2" || line.mark.empty()) modes.insert(line.credentials);
      // Anything that is not a dotted IPv4 address counts as a host name; exactly one is expected.
      if (!IsDottedIPv4(line.address)) ++hostNames;
    }
  }
  EXPECT_EQ(lines, 20);
  EXPECT_EQ(hostNames, 1);
  EXPECT_EQ(marks, (std::set<std::string>{"", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(modes, (std::set<CredentialMode>{CredentialMode::Own, CredentialMode::Issued,
                                             CredentialMode::Prefixed}));
}

TEST_F(CatalogueEndpointsTest, ListsNeedTheKeyOfTheNamedAccount) {
  std::string viewStr = DeriveAccountKeys(kDemoUser, kDemoPassword, deployment_).viewStr;
  // The client joins its two keys with "&&"; the cases below show that a single "&" is accepted
  // too.
  std::string good = "?viewstr=" + viewStr + "&&viewuser=demo";
  ASSERT_FALSE(List(kLineList, kLangSimplified, good).empty());
  // Each case pairs a query with whether the service should answer. Refusal shows up as an empty
  // body.
  struct Case {
    std::string query;
    bool answered;
  } cases[] = {
      {"?viewstr=" + viewStr + "&&viewuser=%64emo", true},  // a name may arrive percent-encoded
      {"?viewstr=" + viewStr + "&viewuser=demo", true},
      {"?viewstr=00000000&&viewuser=demo", false},
      {"?viewstr=" + viewStr + "&&viewuser=Demo", false},
      {"?viewstr=" + viewStr + "&&viewuser=nobody", false},
      {"?viewstr=" + viewStr, false},
      {"?viewuser=demo", false},
      {"", false},
      {"?viewstr=" + viewStr + "&&viewuser=de%zzmo", false},  // bad percent-encoding
      {"?viewstr=" + viewStr + "&&viewuser=demo%", false},
  };
  // Every case is applied to the line list, its refresh and the route list alike, so all three
  // share one key check.
  for (const Case& c : cases) {
    for (const char* path : {kLineList, kLineListRefresh, kRouteList})
      EXPECT_EQ(!List(path, kLangEnglish, c.query).empty(), c.answered) << path << c.query;
  }
}

// The route list has one more section than the catalogue's route sets. The first section is an
// empty all-games section named for the language; the remaining sections follow the sets in order.
TEST_F(CatalogueEndpointsTest, RouteListStartsWithTheAllGamesSetOfTheLanguage) {
  std::vector<RouteSet> sets = Data().catalogue().RouteSets(true);
  ASSERT_EQ(sets.size(), 3u);
  for (int lang : kLanguages) {
    IniDocument ini =
        IniDocument::Parse(List(kRouteList, lang, ListQuery(kDemoUser, kDemoPassword)));
    // With the three demo sets, four sections are expected: the all-games one plus one per set.
    ASSERT_EQ(ini.Sections().size(), sets.size() + 1);
    // The first section's name comes from PickText for the language, and it must hold no routes.
    EXPECT_EQ(ini.Sections()[0].name, PickText(lang, "global", "全部游戏"));
    EXPECT_TRUE(ini.Sections()[0].entries.empty());
    for (std::size_t s = 0; s < sets.size(); ++s) {
      // Set s is compared with section s + 1 because the all-games section comes first.
      const IniSection& section = ini.Sections()[s + 1];
      EXPECT_EQ(section.name, sets[s].name);
      ASSERT_EQ(section.entries.size(), sets[s].routes.size());
      for (std::size_t r = 0; r < sets[s].routes.size(); ++r) {
        // A route value is split on "|": piece 0 must be the destination and piece 1 the mask.
        auto pieces = Split10(section.entries[r].value, "|");
        EXPECT_EQ(pieces[0], sets[s].routes[r].destination);
        EXPECT_EQ(pieces[1], sets[s].routes[r].mask);
      }
    }
  }
}

// Every link of a game page, as the address the embedded browser reaches by following it.
std::vector<std::string> ChoiceAddresses(const std::string& pageUrl, const std::string& html) {
  // Compiled once and reused. It captures everything between the quotes of each href attribute.
  static const std::regex kLink("href=\"([^\"]*)\"");
  std::vector<std::string> addresses;
  for (std::sregex_iterator it(html.begin(), html.end(), kLink), end; it != end; ++it)
    addresses.push_back(pageUrl + (*it)[1].str());
  return addresses;
}

// Checks that every game-page link, split as the client splits it, names a route set the route
// list really has and carries three more non-empty pieces.
TEST_F(CatalogueEndpointsTest, GamePageLinksReportARouteSetOfTheRouteListAndThreeMorePieces) {
  IniDocument routes =
      IniDocument::Parse(List(kRouteList, kLangSimplified, ListQuery(kDemoUser, kDemoPassword)));
  // Each case gives a page, the route set names its links must cover, and how many links it must
  // have.
  struct Case {
    const char* page;
    std::set<std::string> sets;
    std::size_t links;
  } cases[] = {
      {kHotGames, {"lol", "dnf"}, 5},
      {kGameList, {"lol", "dnf", "pubg"}, 6},  // a set with no zones has one link for them all
  };
  for (const Case& c : cases) {
    std::string html = Get(c.page);
    // The page must declare the GBK charset so the embedded browser reads its Chinese text
    // correctly.
    EXPECT_NE(html.find("charset=\"GBK\""), std::string::npos);
    std::vector<std::string> addresses = ChoiceAddresses(Url(c.page), html);
    EXPECT_EQ(addresses.size(), c.links) << c.page;
    std::set<std::string> seen;
    for (const std::string& address : addresses) {
      // The client's reading: split at "#", the value after the first "=" of pieces 2 to 5.
      std::vector<std::string> pieces = SplitPieces(address, "#");
      // There are five pieces: the page URL, the route set piece and three further key=value
      // pieces.
      ASSERT_EQ(pieces.size(), 5u) << address;
      ASSERT_EQ(pieces[1].rfind("WebGameJqId=", 0), 0u) << address;
      // The set name is whatever follows the first "=", for example "lol" from "WebGameJqId=lol".
      std::string set = pieces[1].substr(pieces[1].find('=') + 1);
      // A link naming a set absent from the route list would leave the client with no routes to
      // apply.
      EXPECT_NE(routes.FindSection(set), nullptr) << set;
      seen.insert(set);
      for (std::size_t i = 2; i < 5; ++i) {
        std::size_t equals = pieces[i].find('=');
        ASSERT_NE(equals, std::string::npos) << address;
        EXPECT_FALSE(pieces[i].substr(equals + 1).empty()) << address;
        // Spaces, quotes, commas and tabs inside a piece would break how the client reads it, so
        // none may appear.
        EXPECT_EQ(pieces[i].find_first_of(" \",\t"), std::string::npos) << address;
      }
    }
    // Together the links must cover exactly the expected sets, no more and no fewer.
    EXPECT_EQ(seen, c.sets);
  }
  // Pins one concrete hot-game link, including its Chinese game, area and zone values.
  EXPECT_NE(Get(kHotGames).find("#WebGameJqId=lol#game=英雄联盟#area=电信#zone=艾欧尼亚"),
            std::string::npos);
}

TEST_F(CatalogueEndpointsTest, StaticPagesAreServedInTheCodePageAndOnlyByTheirNames) {
  // A plain httplib client shows the status code and headers directly.
  httplib::Client raw("127.0.0.1", service_->port());
  for (const char* page : {kBannerPage, kMainBannerPage, kNewsPage, kAppPage, kTutorialPage,
                           kFaqPage, kNoticePage, kNoticeBoardPage}) {
    auto res = raw.Get(page);
    ASSERT_TRUE(res) << page;
    EXPECT_EQ(res->status, 200) << page;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=GBK");
    // The body is decoded from GBK before the search, so it must be valid GBK that contains an
    // html tag.
    EXPECT_NE(DecodeCodePage(res->body, "GBK").find("<html>"), std::string::npos);
  }
  // Only the listed page names are served. Unknown names, "..", percent-encoded dots and extra
  // path segments must all get 404.
  for (const char* path : {"/tarvoclient199/secret.htm", "/tarvoclient199/../service.db",
                           "/tarvoclient199/%2e%2e/x.htm", "/tarvoclient199/top.htm/x"}) {
    auto res = raw.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

// Pages in an operator's folder override built-in pages with the same name. Unknown files in that
// folder are still not served.
TEST_F(CatalogueEndpointsTest, AnOperatorsPagesFolderReplacesBuiltInPagesOfTheSameName) {
  std::filesystem::create_directory(dir_ / "pages");
  tarvo::testing::WriteFile(dir_ / "pages" / "news.htm", EncodeCodePage("<p>运营公告</p>", "GBK"));
  tarvo::testing::WriteFile(dir_ / "pages" / "other.htm", "not served");
  // The fixture's instance is stopped, and a separate one with the pages folder is started on the
  // same deployment and database.
  service_->Stop();
  ReferenceService own(deployment_, database_);
  own.SetPagesFolder(dir_ / "pages");
  own.Start();
  // Pointing the session at the new instance makes the fixture's Get talk to it.
  session_.service.host = own.HostAndPort();
  // The file is stored GBK-encoded, and reading it back through Get yields the original text.
  EXPECT_EQ(Get(kNewsPage), "<p>运营公告</p>");
  // A page with no override in the folder still comes from the built-in set.
  EXPECT_NE(Get(kTutorialPage).find("使用教程"), std::string::npos);
  // "other.htm" exists in the folder but is not a known page name, so the reply is empty.
  EXPECT_EQ(Get("/tarvoclient199/other.htm"), "");
}

}  // namespace
}  // namespace tarvo::service::testing
