// tarvo-service's command line: an operator builds a service from nothing and a client uses it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "admin_commands.h"
#include "protocol/endpoints.h"
#include "service_fixture.h"
#include "util/ini.h"
#include "util/scramble.h"
#include "util/split.h"

namespace tarvo::service::testing {
namespace {

using namespace tarvo::endpoints;

// Exit code and captured standard output and error of one admin command run.
struct CommandRun {
  int code;
  std::string out;
  std::string err;
};

class AdminCommandsTest : public ::testing::Test {
 protected:
  // Runs an admin command in process with the given standard input. The placeholders DB and DEPLOY
  // become the temporary database path and the example deployment file, so case tables can list
  // arguments before those paths are known.
  CommandRun Admin(std::vector<std::string> args, const std::string& input = "") {
    for (std::string& arg : args) {
      if (arg == "DB") arg = db_.string();
      if (arg == "DEPLOY") arg = tarvo::testing::SourcePath("config/deploy.example.ini").string();
    }
    std::istringstream in(input);
    std::ostringstream out, err;
    AdminIo io{in, out, err, false, {}};
    int code = RunAdminCommand(args, io);
    return {code, out.str(), err.str()};
  }

  // dir_ is declared before db_, so it is built first and db_ can be derived from it.
  TempDir dir_;
  std::filesystem::path db_ = dir_ / "service.db";
};

// An operator builds a whole service with commands, then a client on the same database checks each
// piece. The client logs in and reads the update version from bootstrap, the line and route lists,
// the issued credentials and the hot games. It then tops up with a card, and sees the effect of
// the password and expiry changes.
TEST_F(AdminCommandsTest, BuildsAServiceThatTheClientCanUse) {
  // Turns a run into an assertion result that prints the command's error output when the exit code
  // is not kExitOk.
  auto ok = [](const CommandRun& run) {
    return ::testing::AssertionResult(run.code == kExitOk) << run.err;
  };
  ASSERT_TRUE(ok(Admin({"init-db", "--db", "DB"})));
  // add-user reads the password as one line of standard input; set-password later also accepts a
  // line ending of carriage return and newline.
  ASSERT_TRUE(ok(Admin(
      {"add-user", "--deploy", "DEPLOY", "--db", "DB", "alice", "--days", "10", "--limit", "3"},
      "alice-pw1\n")));
  ASSERT_TRUE(ok(Admin({"add-area", "--db", "DB", "华南", "--en", "South"})));
  // With issued credentials, the dial password comes from standard input; the client later
  // receives it scrambled.
  ASSERT_TRUE(
      ok(Admin({"add-line", "--db", "DB", "华南", "广州01", "192.0.2.10", "--en", "Guangzhou 01",
                "--l2tp", "--mark", "2", "--credentials", "issued", "--dial-user", "gz01"},
               "Dial#Pass1\n")));
  ASSERT_TRUE(
      ok(Admin({"add-line", "--db", "DB", "华南", "深圳-VIP", "sz.example.net", "--mark", "",
                "--rate", "10%", "--credentials", "prefixed", "--dial-prefix", "grp\\"})));
  ASSERT_TRUE(ok(Admin({"add-route-set", "--db", "DB", "cs2", "--title", "反恐精英", "--title-en",
                        "Counter-Strike 2", "--hot"})));
  // The route file holds a comment line, a blank line and spaces around its fields. The import
  // reports 2 routes and stores the spaced entry trimmed, as entry 2.
  tarvo::testing::WriteFile(
      dir_ / "cs2.txt",
      "# game servers\n203.0.113.0|255.255.255.0\n\n 198.51.100.0 | 255.255.254.0 \n");
  CommandRun imported = Admin({"import-routes", "--db", "DB", "cs2", (dir_ / "cs2.txt").string()});
  ASSERT_TRUE(ok(imported));
  EXPECT_NE(imported.out.find("2 routes"), std::string::npos);
  ASSERT_TRUE(ok(Admin({"add-game-zone", "--db", "DB", "cs2", "电信", "上海"})));
  ASSERT_TRUE(ok(Admin({"set", "--db", "DB", "update-version", "20.0"})));

  CommandRun card = Admin({"add-card", "--db", "DB", "--days", "30"});
  ASSERT_TRUE(ok(card));
  std::smatch match;
  // add-card prints the card number and password, and the regex captures both for the top-up
  // below.
  ASSERT_TRUE(std::regex_search(card.out, match, std::regex("card (\\S+) password (\\S+)")))
      << card.out;
  std::string cardNumber = match[1], cardPassword = match[2];
  EXPECT_GE(cardNumber.size(), 18u);
  EXPECT_GE(cardPassword.size(), 12u);

  ServiceUnderTest client(db_);
  EXPECT_EQ(
      client.Post(kLogin, {{"UserID", "alice"}, {"Upassword", "alice-pw1"}}).rfind("到期时间：", 0),
      0u);
  // Splitting the bootstrap reply on "|" and then "-" yields the update-version value set earlier.
  EXPECT_EQ(Split5(Split5(client.Get(kBootstrap), "|")[1], "-")[0], "20.0");
  IniDocument lines = IniDocument::Parse(
      client.Get(std::string(kLineList) + client.ListQuery("alice", "alice-pw1")));
  ASSERT_EQ(lines.SectionNames(), std::vector<std::string>{"华南"});
  // Field 3 of the line entry is the mark 2; field 1 of the other line holds its rate.
  EXPECT_EQ(Split5(lines.ReadString("华南", "广州01"), ",")[3], "2");
  EXPECT_EQ(Split5(lines.ReadString("华南", "深圳-VIP"), ",")[1], "10%");
  IniDocument routes = IniDocument::Parse(
      client.Get(std::string(kRouteList) + client.ListQuery("alice", "alice-pw1")));
  EXPECT_EQ(routes.ReadString("cs2", "2"), "198.51.100.0|255.255.254.0");
  std::string issued =
      client.Post(kCredentialQuery, {{"serverip", "192.0.2.10"},
                                     {"username", "alice"},
                                     {"Upassword", "alice-pw1"},
                                     {"checkcode", client.CheckCode("alice", "alice-pw1")}});
  // The issued reply is split on the deployment's separator, and field 1, unscrambled with the
  // deployment's key, gives back the dial password given to add-line.
  EXPECT_EQ(UnscramblePassword(Split5(issued, ExampleDeployment().separatorS1)[1],
                               ExampleDeployment().scramble),
            "Dial#Pass1");
  // The hot games reply joins the route set name, its title and the game zone.
  EXPECT_NE(client.Get(kHotGames).find("#WebGameJqId=cs2#game=反恐精英#area=电信#zone=上海"),
            std::string::npos);
  EXPECT_EQ(client.Post(kTopUp, {{"UserID", "alice"},
                                 {"Upassword", "alice-pw1"},
                                 {"mycardid", cardNumber},
                                 {"mycardpass", cardPassword}}),
            "ok");

  ASSERT_TRUE(
      ok(Admin({"set-password", "--deploy", "DEPLOY", "--db", "DB", "alice"}, "alice-pw2\r\n")));
  EXPECT_EQ(client.Post(kLogin, {{"UserID", "alice"}, {"Upassword", "alice-pw1"}}), "error");
  EXPECT_EQ(
      client.Post(kLogin, {{"UserID", "alice"}, {"Upassword", "alice-pw2"}}).rfind("到期时间：", 0),
      0u);
  // An expiry in the past makes the next login answer expire.
  ASSERT_TRUE(ok(Admin({"set-expiry", "--db", "DB", "alice", "2020-01-01"})));
  EXPECT_EQ(client.Post(kLogin, {{"UserID", "alice"}, {"Upassword", "alice-pw2"}}), "expire");
}

// Usage errors exit with kExitUsage and name the problem on standard error. The database is
// created first, so cases that pass --db DB fail on their arguments rather than on a missing file.
TEST_F(AdminCommandsTest, WrongCommandLinesExitTwoAndSayWhy) {
  ASSERT_EQ(Admin({"init-db", "--db", "DB"}).code, kExitOk);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "Usage"},
      {{"launch"}, "unknown command launch"},
      {{"init-db"}, "--db is required"},
      {{"init-db", "--db"}, "--db needs a value"},
      {{"init-db", "--db", "DB", "--colour", "red"}, "unknown option --colour"},
      {{"set-limit", "--db", "DB", "demo"}, "expected 2 argument(s)"},
      {{"set-limit", "--db", "DB", "demo", "0"}, "from 1 to 1000"},
      {{"set-expiry", "--db", "DB", "demo", "31.12.2026"}, "not a date"},
      {{"add-user", "--deploy", "DEPLOY", "--db", "DB", "bob", "--days", "x"},
       "--days must be a whole number"},
      {{"add-user", "--deploy", "DEPLOY", "--db", "DB", "bob", "--days", "1", "--expires",
        "2030-01-01"},
       "not both"},
      {{"add-user", "--db", "DB", "bob"}, "--deploy is required"},
      {{"add-user", "--deploy", "DEPLOY", "--db", "DB", "bob"},
       "expected the Password on standard input"},
      {{"add-line", "--db", "DB", "a", "b", "192.0.2.1", "--credentials", "borrowed"},
       "own, issued or prefixed"},
      {{"add-card", "--db", "DB"}, "--days is required"},
  };
  for (const Case& c : cases) {
    CommandRun run = Admin(c.args);
    EXPECT_EQ(run.code, kExitUsage) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  CommandRun help = Admin({"--help"});
  EXPECT_EQ(help.code, kExitOk);
  // "set " keeps its trailing space so it matches the set command itself, not only longer names
  // that begin with set.
  for (const char* command : {"serve", "seed-demo", "add-user", "import-routes", "set "})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

// Refusals exit with kExitFailed and name the problem. Afterwards the database must still hold
// only what was set up here: one area, one line, an empty route set, no carol, registration still
// open, and no none.db file.
TEST_F(AdminCommandsTest, RefusedChangesExitOneAndChangeNothing) {
  ASSERT_EQ(Admin({"init-db", "--db", "DB"}).code, kExitOk);
  ASSERT_EQ(Admin({"add-area", "--db", "DB", "华东"}).code, kExitOk);
  ASSERT_EQ(Admin({"add-line", "--db", "DB", "华东", "上海01", "192.0.2.1"}).code, kExitOk);
  ASSERT_EQ(Admin({"add-route-set", "--db", "DB", "dota", "--title", "刀塔"}).code, kExitOk);
  tarvo::testing::WriteFile(dir_ / "bad.txt",
                            "203.0.113.0|255.255.255.0\n# note\n203.0.113.0|255.0.255.0\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* message;
  } cases[] = {
      {{"init-db", "--db", "DB"}, "", "exists already"},
      {{"add-user", "--deploy", "DEPLOY", "--db", "DB", "carol"}, "short\n", "a password is 6-64"},
      {{"add-user", "--deploy", "DEPLOY", "--db", "DB", "bad_name"},
       "goodpass\n",
       "letters and digits"},
      {{"set-expiry", "--db", "DB", "nobody", "2030-01-01"}, "", "no account named nobody"},
      {{"add-area", "--db", "DB", "华东"}, "", "exists already"},
      {{"add-area", "--db", "DB", "[x"}, "", "area name"},
      {{"add-line", "--db", "DB", "华北", "北京01", "192.0.2.2"}, "", "no area named 华北"},
      {{"add-line", "--db", "DB", "华东", "上海02", "192.0.2.1"},
       "",
       "server address 192.0.2.1 exists"},
      {{"add-line", "--db", "DB", "华东", "上海01", "192.0.2.3"}, "", "has a line named 上海01"},
      {{"add-line", "--db", "DB", "华东", "a=b", "192.0.2.4"}, "", "line name"},
      {{"add-line", "--db", "DB", "华东", "上海03", "192.0.2.5;reboot"},
       "",
       "neither a dotted IPv4"},
      {{"add-line", "--db", "DB", "华东", "上海04", "192.0.2.6", "--mark", "x"}, "", "mark"},
      {{"add-route-set", "--db", "DB", "dota", "--title", "刀塔"}, "", "exists already"},
      {{"add-route-set", "--db", "DB", "my game", "--title", "x"}, "", "route set name"},
      {{"add-route-set", "--db", "DB", "wow", "--title", "魔兽 世界"}, "", "game title"},
      {{"import-routes", "--db", "DB", "dota", (dir_ / "bad.txt").string()},
       "",
       "bad.txt:3: expected destination|mask"},
      {{"import-routes", "--db", "DB", "nothere", (dir_ / "bad.txt").string()}, "", "bad.txt:3"},
      {{"add-game-zone", "--db", "DB", "nothere", "电信", "一区"},
       "",
       "no route set named nothere"},
      {{"add-game-zone", "--db", "DB", "dota", "电信", "一#区"}, "", "line area or zone"},
      {{"set", "--db", "DB", "registration", "maybe"}, "", "not acceptable"},
      {{"set", "--db", "DB", "colour", "red"}, "", "unknown setting colour"},
      {{"settings", "--db", (dir_ / "none.db").string()}, "", "no such database"},
  };
  for (const Case& c : cases) {
    CommandRun run = Admin(c.args, c.input);
    EXPECT_EQ(run.code, kExitFailed) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  ServiceDatabase db(db_);
  EXPECT_EQ(db.catalogue().Areas().size(), 1u);
  EXPECT_EQ(db.catalogue().Areas()[0].lines.size(), 1u);
  EXPECT_TRUE(db.catalogue().RouteSets(true)[0].routes.empty());
  EXPECT_FALSE(db.accounts().Find("carol"));
  EXPECT_EQ(db.settings().Get("registration"), "open");
  // Running settings against a missing database must not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.db"));
}

}  // namespace
}  // namespace tarvo::service::testing
