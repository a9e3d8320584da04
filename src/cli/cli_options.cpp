/*
 * Builds the tarvo-cli parser with CLI11 and turns argv into CliOptions in one pass. Every option
 * writes straight into the returned CliParse's options, and each subcommand's callback records
 * which command ran. Rules that CLI11 cannot express are checked after the parse and thrown as
 * CLI11 errors. Help and every usage error therefore leave through the same catch blocks, which
 * set exitCode to 0 or 2.
 */
#include "cli/cli_options.h"

#include <sstream>

#include <CLI/CLI.hpp>

namespace tarvo {

namespace {

// Upper bound of --passes; the range check refuses 0 and anything above this.
constexpr int kMaxPasses = 1000;

// Each command that logs in gets the same three options, all writing into the one shared
// CliOptions.
void AddLoginOptions(CLI::App& command, CliOptions& o) {
  command.add_option("--user", o.user, "user name (else the remembered one)");
  command.add_flag("--password-stdin", o.passwordFromStdin,
                   "read the password from the first line of standard input (else the "
                   "remembered one, else asked on the terminal without echo)");
  command.add_flag("--remember", o.remember,
                   "remember the user name and password, as the login window's check box");
}

}  // namespace

CliParse ParseCliOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CliParse parse;
  CliOptions& o = parse.options;
  CLI::App app{"tarvo-cli: the Tarvo VPN client on the command line"};
  app.name("tarvo-cli");
  // Exactly one command must be given; fallthrough lets global options such as --demo also come
  // after it.
  app.require_subcommand(1);
  app.fallthrough();
  app.add_option("--deploy", o.deployFile,
                 "deployment file (else deploy.ini beside the program, "
                 "else the built-in example)");
  app.add_option("--lang", o.lang, "interface language (else the remembered one)")
      ->check(CLI::IsMember({"zh", "en", "tw"}));
  app.add_flag("--demo", o.demo,
               "run on the demo: the reference service on loopback and a simulated machine");
  app.add_option("--demo-db", o.demoDatabase,
                 "with --demo: the service answers from this database instead of a fresh one")
      ->check(CLI::ExistingFile);

  CLI::App* login = app.add_subcommand(
      "login", "log in; print the status panel and the areas with their line counts");
  AddLoginOptions(*login, o);
  // The callbacks capture `o` by reference; they run only inside app.parse below, while `parse` is
  // still alive.
  login->callback([&] { o.command = CliCommand::Login; });

  CLI::App* lines = app.add_subcommand("lines", "print the line table of an area");
  lines->add_option("AREA", o.area, "area (else the one the main window starts on)");
  lines->add_option("--search", o.search, "only the lines whose name contains this text");
  AddLoginOptions(*lines, o);
  lines->callback([&] { o.command = CliCommand::Lines; });

  CLI::App* ping = app.add_subcommand(
      "ping", "the batch latency test of an area, or with LINE the single test's seven pings");
  ping->add_option("AREA", o.area, "area (else the one the main window starts on)");
  ping->add_option("LINE", o.line, "one line of the area: its single test");
  ping->add_option("--passes", o.passes, "passes of the batch test")
      ->check(CLI::Range(1, kMaxPasses));
  AddLoginOptions(*ping, o);
  ping->callback([&] { o.command = CliCommand::Ping; });

  CLI::App* connect =
      app.add_subcommand("connect", "connect to a line and stay connected until Ctrl-C or SIGTERM");
  connect->add_option("AREA", o.area, "area")->required();
  CLI::Option* line = connect->add_option("LINE", o.line, "line of the area");
  CLI::Option* fastest = connect->add_flag(
      "--fastest", o.fastest,
      "ping the area's lines once (unless measured in the last minute) and connect to the one "
      "with the lowest latency among those losing under 5% that support the mode");
  // LINE and --fastest may not both be given; that at least one of them is given is checked after
  // the parse.
  line->excludes(fastest);
  connect->add_option("--mode", o.mode, "1: PPTP (mode one), 2: L2TP (mode two)")
      ->check(CLI::IsMember({1, 2}));
  CLI::Option* game = connect->add_option("--game", o.game, "only this game's routes (route set)");
  CLI::Option* all = connect->add_flag("--all", o.allTraffic, "all traffic through the tunnel");
  // --game and --all exclude each other.
  game->excludes(all);
  connect->add_option("--ip-change", o.ipChangeSeconds,
                      "change the IP automatically every SECONDS for this run");
  connect->add_option("--redial", o.redialSeconds,
                      "redial a dropped link after SECONDS for this run");
  AddLoginOptions(*connect, o);
  connect->callback([&] { o.command = CliCommand::Connect; });

  CLI::App* settings =
      app.add_subcommand("settings", "show or change the stored preferences (default: show)");
  settings->require_subcommand(0, 1);
  CLI::App* show = settings->add_subcommand("show", "print every preference");
  CLI::App* set = settings->add_subcommand(
      "set", "change one preference, checked as the settings window checks it");
  set->add_option("NAME", o.settingName, "preference name (see settings show)")->required();
  set->add_option("VALUE", o.settingValue, "new value")->required();
  // A bare `settings` becomes SettingsShow; a command already chosen by show or set is left in
  // place.
  settings->callback([&] {
    if (o.command == CliCommand::None) o.command = CliCommand::SettingsShow;
  });
  show->callback([&] { o.command = CliCommand::SettingsShow; });
  set->callback([&] { o.command = CliCommand::SettingsSet; });

  app.add_subcommand("restore",
                     "give back the routes a previous run left changed (from the saved state)")
      ->callback([&] { o.command = CliCommand::Restore; });

  try {
    app.parse(argc, argv);
    // --demo-db counts only together with --demo. This rule and the LINE-or---fastest rule both
    // throw ParseError kinds, so they exit with code 2 like any usage error.
    if (o.demoDatabase && !o.demo) throw CLI::ValidationError("--demo-db", "needs --demo");
    if (o.command == CliCommand::Connect && o.line.empty() && !o.fastest)
      throw CLI::RequiredError("LINE or --fastest");
  } catch (const CLI::CallForHelp& e) {
    app.exit(e, out, err);
    parse.exitCode = kCliExitOk;
  } catch (const CLI::CallForAllHelp& e) {
    app.exit(e, out, err);
    parse.exitCode = kCliExitOk;
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    parse.exitCode = kCliExitBadUsage;
  }
  // Without an exception exitCode stays empty and the caller goes on to run the command.
  return parse;
}

// The whole parse runs with help and errors sent into a discarded stream, so nothing is printed;
// only the demo flag is read from the result.
bool CliAsksForDemo(int argc, const char* const* argv) {
  std::ostringstream quiet;
  return ParseCliOptions(argc, argv, quiet, quiet).options.demo;
}

}  // namespace tarvo
