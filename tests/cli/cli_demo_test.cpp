// tarvo-cli as a script runs it: the demo's reference service on loopback and its simulated
// machine, one process per command, the output and the exit code checked.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "admin_commands.h"
#include "cli_process.h"
#include "platform/linux/file_settings_store.h"
#include "protocol/deployment.h"
#include "reference_service.h"
#include "session/stored_values.h"

namespace tarvo {
namespace {

using testing::CliResult;

// Exit codes the command line is expected to return: success, an operation that was refused or
// failed, and a malformed command line or bad argument value.
constexpr int kOk = 0, kFailed = 1, kBadUsage = 2;

// Splits at newlines with getline: a final newline adds no empty last element, but an empty line
// in the middle stays as an empty string, which the login panel check relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first column of every row after the header of a printed line table.
std::vector<std::string> Column(const std::string& table, std::size_t column) {
  std::vector<std::string> cells;
  std::vector<std::string> rows = Lines(table);
  // Cells are split at runs of two or more spaces, so a single space inside a name such as "Hong
  // Kong 01" stays within one cell.
  static const std::regex gap("  +");
  // Row 0 is the table's header and is skipped.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The submatch index -1 makes the iterator yield the text between the gaps rather than the
    // gaps themselves.
    std::sregex_token_iterator it(rows[i].begin(), rows[i].end(), gap, -1), end;
    std::vector<std::string> row(it, end);
    // A row too short for the requested column gives an empty cell, so the result keeps one entry
    // per data row.
    cells.push_back(column < row.size() ? row[column] : "");
  }
  return cells;
}

// Each test gets its own CliProcess folder, with a demo database built there from the example
// deployment file before the test body runs.
class CliDemoTest : public ::testing::Test {
 protected:
  // Members initialize in declaration order, so cli_ and database_ are already set when the body
  // runs; only deployFile_ is assigned here, before the database is built from the deployment it
  // loads.
  CliDemoTest() {
    deployFile_ = testing::SourcePath("config/deploy.example.ini");
    service::CreateDemoDatabase(database_, LoadDeployment(deployFile_));
  }

  // An operator's command on the demo's database.
  void Admin(std::vector<std::string> args, const std::string& input = "") {
    // The admin command takes its database after the verb, so "--db <path>" goes in right after
    // args[0]; `input` becomes standard input, where add-user reads the new account's password.
    args.insert(args.begin() + 1, {"--db", database_.string()});
    std::istringstream in(input);
    std::ostringstream out, err;
    service::AdminIo io{in, out, err, false, {}};
    // The admin command's standard error is printed when it does not exit with kExitOk.
    ASSERT_EQ(service::RunAdminCommand(args, io), service::kExitOk) << err.str();
  }

  // `tarvo-cli --demo ... args`, logged in as `user` with `password` on standard input.
  CliResult As(const std::string& user, const std::string& password, const std::string& lang,
               std::vector<std::string> args) {
    // Global options come first, then the command and its arguments, then the login; the password
    // is sent on standard input ending in a newline, as --password-stdin reads it.
    std::vector<std::string> all{"--demo",   "--demo-db",          database_.string(),
                                 "--deploy", deployFile_.string(), "--lang",
                                 lang};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--user", user, "--password-stdin"});
    return cli_.Run(all, password + "\n");
  }
  // Logs in with the account the demo database is built with.
  CliResult Demo(const std::string& lang, std::vector<std::string> args) {
    return As(service::kDemoUser, service::kDemoPassword, lang, std::move(args));
  }

  testing::CliProcess cli_;
  std::filesystem::path deployFile_;
  // cli_ is declared above, so it is constructed before this initializer asks it for its folder.
  std::filesystem::path database_ = cli_.folder() / "demo.sqlite";
};

// Two accounts are added with an expiry already past, one of them as a free test, so the service
// refuses each with its own message in the language asked for.
TEST_F(CliDemoTest, LoginPrintsTheStatusPanelAndAreasOrTheServicesRefusal) {
  Admin({"add-user", "--deploy", deployFile_.string(), "lapsed", "--expires", "2020-01-01"},
        "lapsed-pw\n");
  Admin({"add-user", "--deploy", deployFile_.string(), "trial", "--free-test", "--expires",
         "2020-01-01"},
        "trial-pw\n");
  struct Case {
    const char* user;
    const char* password;
    const char* lang;
    int exitCode;
    const char* shown;  // on standard output
  };
  // A refusal still prints its message on standard output and exits with kFailed.
  const Case cases[] = {
      {"demo", "demo2026", "zh", kOk, "用户名：demo  到期时间："},
      {"demo", "demo2026", "en", kOk, "UserName：demo  Expiry date:"},
      {"demo", "wrong", "zh", kFailed, "用户名或密码错误"},
      {"demo", "wrong", "en", kFailed, "The user name or password is incorrect"},
      {"lapsed", "lapsed-pw", "zh", kFailed, "此帐户已过期，请及时充值后才能使用此功能"},
      {"lapsed", "lapsed-pw", "tw", kFailed, "此帳戶已過期，請及時充值後才能使用此功能"},
      {"trial", "trial-pw", "en", kFailed,
       "This account free test time has run out, please register normal account"},
      {"trial", "trial-pw", "zh", kFailed, "此帐户免费测试时间已经用完，请注册正式帐户"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.password + " " + c.lang);
    CliResult run = As(c.user, c.password, c.lang, {"login"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }

  // The status panel: a user line, the connection state, the local IP line, a blank line, then one
  // area per line as its name, a tab and its count of lines.
  CliResult run = Demo("zh", {"login"});
  const std::vector<std::string> lines = Lines(run.out);
  // Four panel lines plus the demo's four areas make at least eight.
  ASSERT_GE(lines.size(), 8u) << run.out;
  EXPECT_EQ(lines[1], "未连接");
  EXPECT_EQ(lines[2].rfind("本地IP为：", 0), 0u);
  EXPECT_EQ(lines[3], "");
  // Everything after the blank line is compared whole, so an extra, missing or reordered area
  // fails.
  const std::vector<std::string> areas(lines.begin() + 4, lines.end());
  EXPECT_EQ(areas,
            (std::vector<std::string>{"电信专线\t5", "网通专线\t5", "海外线路\t7", "移动专线\t3"}));
}

TEST_F(CliDemoTest, LinesOfAnAreaAndTheNameSearch) {
  CliResult all = Demo("en", {"lines", "Overseas"});
  ASSERT_EQ(all.exitCode, kOk) << all.err;
  EXPECT_EQ(Lines(all.out).front().rfind("Line name", 0), 0u) << all.out;
  const std::vector<std::string> names = Column(all.out, 0);
  EXPECT_EQ(names.size(), 7u) << all.out;
  // Column 1 is the delay; no line has been pinged in this run, so every row shows NA.
  EXPECT_EQ(Column(all.out, 1), std::vector<std::string>(names.size(), "NA"));
  // The loss beside the latency, NA before any ping.
  EXPECT_NE(Lines(all.out).front().find("Delay(ms)  Loss"), std::string::npos) << all.out;
  EXPECT_EQ(Column(all.out, 2), std::vector<std::string>(names.size(), "NA"));

  // "Hong" picks exactly the two Hong Kong lines, in this order, out of the seven.
  CliResult found = Demo("en", {"lines", "Overseas", "--search", "Hong"});
  ASSERT_EQ(found.exitCode, kOk) << found.err;
  EXPECT_EQ(Column(found.out, 0), (std::vector<std::string>{"Hong Kong 01", "Hong Kong 02"}));

  // Letter case counts in the search.
  CliResult none = Demo("en", {"lines", "Overseas", "--search", "hong"});
  // A search that matches nothing is no error: it exits 0 and prints only the header, so Column
  // returns nothing.
  EXPECT_EQ(none.exitCode, kOk);
  EXPECT_TRUE(Column(none.out, 0).empty()) << none.out;

  // An unknown area is a usage error, and the message quotes the valid area names.
  CliResult unknown = Demo("en", {"lines", "Atlantis"});
  EXPECT_EQ(unknown.exitCode, kBadUsage);
  EXPECT_NE(unknown.err.find("\"Overseas\""), std::string::npos) << unknown.err;
}

TEST_F(CliDemoTest, BatchPingMeasuresEveryLineAndPrintsThemFastestFirst) {
  CliResult run = Demo("zh", {"ping", "海外线路", "--passes", "2"});
  ASSERT_EQ(run.exitCode, kOk) << run.err;
  const std::vector<std::string> delays = Column(run.out, 1);
  ASSERT_EQ(delays.size(), 7u) << run.out;
  std::vector<int> values;
  for (const std::string& d : delays) {
    // Every delay has to be a whole number; an NA would fail here.
    ASSERT_TRUE(std::regex_match(d, std::regex("[0-9]+"))) << run.out;
    values.push_back(std::stoi(d));
  }
  // Ascending delays mean the table is printed fastest first.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << run.out;
  EXPECT_NE(Lines(run.out).front().find("丢包率"), std::string::npos) << run.out;
  for (const std::string& loss : Column(run.out, 2))
    EXPECT_TRUE(std::regex_match(loss, std::regex("(0|50|100)%"))) << run.out;  // of two pings
}

// The demo's Unicom area has a line that never answers: each of its pings waits out the time-out
// while the fast lines answer many. Every line still gets its pass before the table is printed.
TEST_F(CliDemoTest, APassPingsEveryLineTheSilentOneIncluded) {
  // With one pass, the line that never answers loses its only ping.
  CliResult run = Demo("en", {"ping", "Unicom", "--passes", "1"});
  ASSERT_EQ(run.exitCode, kOk) << run.err;
  const std::vector<std::string> delays = Column(run.out, 1);
  ASSERT_EQ(delays.size(), 5u) << run.out;
  // Even the silent line gets a delay cell other than NA once its pass is done.
  for (const std::string& delay : delays) EXPECT_NE(delay, "NA") << run.out;
  // The silent line lost its one ping; it sorts last.
  const std::vector<std::string> losses = Column(run.out, 2);
  ASSERT_EQ(losses.size(), 5u);
  EXPECT_EQ(losses.back(), "100%") << run.out;
}

TEST_F(CliDemoTest, SingleTestListsSevenReplies) {
  // An area with a line name runs a single test of that line instead of a batch.
  CliResult run = Demo("zh", {"ping", "电信专线", "电信02"});
  ASSERT_EQ(run.exitCode, kOk) << run.err;
  std::vector<std::string> replies = Lines(run.out);
  // Seven replies plus the line with the series' loss make eight.
  ASSERT_EQ(replies.size(), 8u) << run.out;
  // After the replies, the loss of the series.
  EXPECT_TRUE(std::regex_match(replies.back(), std::regex("丢包率：[0-9]+% \\([0-7]/7\\)")))
      << replies.back();
  replies.pop_back();
  // Each reply is a measured time, "<1" for under a millisecond, or a time-out.
  for (const std::string& reply : replies)
    EXPECT_TRUE(std::regex_match(reply, std::regex("电信02:  time(=[0-9]+|<1) ms")) ||
                reply == "Request timed out.")
        << reply;
}

TEST_F(CliDemoTest, SettingsAreCheckedAsTheSettingsWindowChecksThem) {
  // The settings command runs with --demo and a language but without a login or a database.
  auto settings = [&](const std::string& lang, std::vector<std::string> args) {
    std::vector<std::string> all{"--demo", "--lang", lang, "settings"};
    all.insert(all.end(), args.begin(), args.end());
    return cli_.Run(all);
  };
  struct Case {
    const char* lang;
    std::vector<std::string> args;
    int exitCode;
    const char* said;  // on standard error
  };
  // The cases share one stored file and run in order: once "redial on" is accepted,
  // "auto-ip-change on" is refused because both automatic features cannot be on at once.
  const std::vector<Case> cases = {
      {"en",
       {"set", "redial-seconds", "5"},
       kBadUsage,
       "auto redial Interval Time cannot be less than 15 seconds"},
      {"en",
       {"set", "auto-ip-change-seconds", "29"},
       kBadUsage,
       "Interval Time cannot be less than 30 seconds"},
      {"zh", {"set", "auto-ip-change-seconds", "abc"}, kBadUsage, "间隔时间必须是整数秒"},
      {"zh", {"set", "auto-ip-change-seconds", ""}, kBadUsage, "间隔时间不能为空"},
      {"en", {"set", "redial", "on"}, kOk, ""},
      {"en",
       {"set", "auto-ip-change", "on"},
       kBadUsage,
       "Auto redial and Auto Change IP cannot simultaneously enabled"},
      {"en", {"set", "hotkey-key", "F13"}, kBadUsage, "hotkey-key is one of F6"},
      {"en", {"set", "minimize", "maybe"}, kBadUsage, "minimize is on or off"},
      {"en", {"set", "volume", "11"}, kBadUsage, "no preference \"volume\""},
      {"en", {"set", "redial-seconds", "45"}, kOk, ""},
      {"en", {"set", "hotkey", "on"}, kOk, ""},
      {"en", {"set", "hotkey-key", "F9"}, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + "=" + c.args[2]);
    CliResult run = settings(c.lang, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // Only the accepted changes were stored (the window reads an interval or a key back only while
  // its switch is on).
  CliResult shown = settings("zh", {"show"});
  ASSERT_EQ(shown.exitCode, kOk) << shown.err;
  for (const char* line :
       {"redial\ton\t启用断线自动重拨", "redial-seconds\t45\t", "auto-ip-change\toff\t",
        "auto-ip-change-seconds\t180\t", "hotkey\ton\t", "hotkey-key\tF9\t", "minimize\ton\t"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;
}

// A file left with both automatic features on and a redial interval too short: each change that
// mends it goes through; a change that is itself wrong is still refused.
TEST_F(CliDemoTest, SettingsSetMendsAFileThatNoLongerPassesTheChecks) {
  // breakFile writes the user file directly through FileSettingsStore before every case, so each
  // case starts from the same file: both switches on and a 5-second redial interval, below the
  // 15-second floor.
  const auto userFile = cli_.folder() / "data" / "tarvovpnclient-demo" / "user.conf";
  auto breakFile = [&] {
    std::filesystem::remove_all(userFile);
    FileSettingsStore store(userFile, userFile.parent_path() / "machine.conf");
    store.CreateKey(SettingsRoot::CurrentUser, kUserSettingsKey);
    auto write = [&](const char* name, SettingValue value) {
      store.Write(SettingsRoot::CurrentUser, kUserSettingsKey, name, value);
    };
    // Switches are stored as integers and intervals as strings.
    write(stored::autoIpChangeCheck, SettingValue::Integer(1));
    write(stored::autoIpChangeInterval, SettingValue::String("180"));
    write(stored::redialCheck, SettingValue::Integer(1));
    write(stored::redialInterval, SettingValue::String("5"));
  };
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* said;
  };
  // A longer interval, a switch turned off and an unrelated change are accepted on the broken
  // file; a 10-second interval stays under the floor, and turning redial on keeps both features
  // on.
  const std::vector<Case> cases = {
      {{"set", "redial-seconds", "60"}, kOk, ""},
      {{"set", "redial", "off"}, kOk, ""},
      {{"set", "auto-ip-change", "off"}, kOk, ""},
      {{"set", "minimize", "off"}, kOk, ""},
      {{"set", "redial-seconds", "10"},
       kBadUsage,
       "auto redial Interval Time cannot be less than 15 seconds"},
      {{"set", "redial", "on"},
       kBadUsage,
       "Auto redial and Auto Change IP cannot simultaneously enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + "=" + c.args[2]);
    breakFile();
    std::vector<std::string> all{"--demo", "--lang", "en", "settings"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    CliResult run = cli_.Run(all);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // The last case was refused after breakFile rewrote the file, so the 5 is still there: a refused
  // change leaves the file as it found it.
  CliResult shown = cli_.Run({"--demo", "--lang", "en", "settings", "show"});
  EXPECT_NE(shown.out.find("redial-seconds\t5\t"), std::string::npos) << shown.out;
}

// A settings file the user cannot read is named and left alone, and the change fails.
TEST_F(CliDemoTest, SettingsSetRefusesAFileItCannotRead) {
  const auto userFile = cli_.folder() / "data" / "tarvovpnclient-demo" / "user.conf";
  // Creating a folder inside the path makes user.conf itself a folder, which cannot be read as a
  // settings file.
  std::filesystem::create_directories(userFile / "not-a-file");
  CliResult run = cli_.Run({"--demo", "--lang", "en", "settings", "set", "minimize", "off"});
  EXPECT_EQ(run.exitCode, kFailed) << run.err;
  EXPECT_NE(run.err.find("Settings not stored: cannot read " + userFile.string()),
            std::string::npos)
      << run.err;
  // The folder is still there: a file the command could not read is not removed or replaced.
  EXPECT_TRUE(std::filesystem::is_directory(userFile / "not-a-file"));
}

// scripts/demo where there is no desktop session (a server, a container, SSH without X): a
// plain word in both languages instead of Qt's plug-in error, and the command-line demo.
TEST_F(CliDemoTest, TheDemoScriptWithoutADisplayRunsTheCommandLineDemo) {
  // Clearing DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM gives the script no desktop session; the
  // other two variables pass it this build's folder.
  cli_.environment().insert(
      cli_.environment().end(),
      {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TARVO_DEMO_PREBUILT=1",
       "TARVO_BUILD_DIR=" + testing::BuildPath("").string()});
  CliResult run = cli_.RunProgram(testing::SourcePath("scripts/demo"), {});
  ASSERT_EQ(run.exitCode, kOk) << run.err;
  EXPECT_NE(run.err.find("No desktop session: the client's windows need one"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("没有桌面会话：客户端的窗口需要桌面会话"), std::string::npos) << run.err;
  // Qt's platform plug-in error must not reach the user.
  EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
  // The login's areas, the lines of one area, then the same lines measured.
  EXPECT_NE(run.out.find("Overseas\t7"), std::string::npos) << run.out;
  // The areas, one area's lines and their measurements make at least twenty lines, closing with a
  // pointer to the command line's help.
  EXPECT_GE(Lines(run.out).size(), 20u) << run.out;
  EXPECT_NE(run.out.find("tarvo-cli --demo --help"), std::string::npos) << run.out;
}

TEST_F(CliDemoTest, BadCommandLinesExitTwoAndEveryCommandHasHelp) {
  // The cases include no command, an unknown command, an unsupported language, --demo-db without
  // --demo, a missing deployment file, zero passes, connect without a line, --fastest next to a
  // named line, mode 3, --game with --all, and set without a value.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"--lang", "fr", "login"},
      {"--demo-db", database_.string(), "login"},  // without --demo
      {"--deploy", (cli_.folder() / "missing.ini").string(), "login"},
      {"--demo", "ping", "--passes", "0"},
      {"--demo", "connect", "Telecom"},
      {"--demo", "connect", "Telecom", "Telecom 01", "--fastest"},
      {"--demo", "connect", "Telecom", "Telecom 01", "--mode", "3"},
      {"--demo", "connect", "Telecom", "Telecom 01", "--game", "lol", "--all"},
      {"--demo", "settings", "set", "redial"},
      // No password: none given, none remembered, and no terminal to ask on.
      {"--demo", "login", "--user", "demo"},
  };
  for (const std::vector<std::string>& args : bad) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    CliResult run = cli_.Run(args);
    EXPECT_EQ(run.exitCode, kBadUsage) << run.out << run.err;
    EXPECT_FALSE(run.err.empty());
  }
  // Each command's --help exits 0 and prints its usage on standard output, with no login needed.
  for (const char* command : {"login", "lines", "ping", "connect", "settings", "restore"}) {
    CliResult help = cli_.Run({command, "--help"});
    EXPECT_EQ(help.exitCode, kOk) << command;
    EXPECT_NE(help.out.find(std::string("Usage: tarvo-cli ") + command), std::string::npos)
        << help.out;
  }
}

TEST_F(CliDemoTest, ConnectFastestPingsTheAreaAndConnectsToItsFastestLineSayingWhy) {
  CliResult overseas = Demo("en", {"lines", "Overseas"});
  ASSERT_EQ(overseas.exitCode, kOk) << overseas.err;
  const std::vector<std::string> names = Column(overseas.out, 0);

  // Start runs the command in the background; choosing the fastest line pings the whole area
  // first, so Connected gets up to 60 seconds.
  cli_.Start({"--demo", "--demo-db", database_.string(), "--lang", "en", "connect", "Overseas",
              "--fastest", "--all", "--user", "demo", "--password-stdin"},
             "demo2026\n");
  ASSERT_TRUE(cli_.WaitForOutput("Connected", std::chrono::seconds(60)));
  // SIGTERM runs the command's shutdown, which must still exit 0.
  cli_.Signal(SIGTERM);
  CliResult run = cli_.Finish(std::chrono::seconds(30));
  EXPECT_EQ(run.exitCode, kOk) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty()) << run.out;
  const std::string said = "Connect to the fastest line: Connecting to ";
  ASSERT_EQ(lines.front().rfind(said, 0), 0u) << run.out;
  // The chosen name lies between the fixed prefix and the next colon: "Connecting to Hong Kong 01:
  // ..." gives "Hong Kong 01".
  const std::string picked =
      lines.front().substr(said.size(), lines.front().find(':', said.size()) - said.size());
  EXPECT_NE(std::find(names.begin(), names.end(), picked), names.end()) << picked;
  EXPECT_NE(lines.front().find("the lowest latency of the"), std::string::npos) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Connected"), lines.end()) << run.out;

  // The shutdown saved the area of the run.
  CliResult next = Demo("en", {"lines"});
  EXPECT_EQ(Column(next.out, 0), names);
}

TEST_F(CliDemoTest, ConnectStaysUpPrintingItsStatusUntilSigtermWhichRunsTheShutdown) {
  CliResult unicom = Demo("en", {"lines", "Unicom"});
  ASSERT_EQ(unicom.exitCode, kOk) << unicom.err;
  const std::vector<std::string> names = Column(unicom.out, 0);
  ASSERT_GE(names.size(), 2u) << unicom.out;

  // names[1] connects by name to the area's second line, which is why at least two are required.
  cli_.Start({"--demo", "--demo-db", database_.string(), "--lang", "en", "connect", "Unicom",
              names[1], "--all", "--user", "demo", "--password-stdin"},
             "demo2026\n");
  ASSERT_TRUE(cli_.WaitForOutput("Connected", std::chrono::seconds(30)));
  // "Data:" is the counters line, which comes only after Connected, so the link has been monitored
  // before SIGTERM.
  ASSERT_TRUE(cli_.WaitForOutput("Data:", std::chrono::seconds(15)));
  cli_.Signal(SIGTERM);
  CliResult run = cli_.Finish(std::chrono::seconds(30));
  EXPECT_EQ(run.exitCode, kOk) << run.err;
  // Nothing may be written on standard error for the whole run, the shutdown included.
  EXPECT_TRUE(run.err.empty()) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Connecting...") << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Connected"), lines.end()) << run.out;

  // The shutdown saved the selection: the next run starts on the same area.
  CliResult next = Demo("en", {"lines"});
  ASSERT_EQ(next.exitCode, kOk) << next.err;
  EXPECT_EQ(Column(next.out, 0), names);
}

}  // namespace
}  // namespace tarvo
