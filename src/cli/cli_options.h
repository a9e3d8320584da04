#pragma once
// The command line of tarvo-cli: global options, one command and its options.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

// Exit codes a script can test.
inline constexpr int kCliExitOk = 0;
inline constexpr int kCliExitFailed = 1;    // the service refused or failed, or a dial failed
inline constexpr int kCliExitBadUsage = 2;  // a wrong command line, deployment file or setting

enum class CliCommand { None, Login, Lines, Ping, Connect, SettingsShow, SettingsSet, Restore };

struct CliOptions {
  std::optional<std::filesystem::path> deployFile;
  std::string lang;  // "zh", "en", "tw" or empty (the remembered language)
  bool demo = false;
  std::optional<std::filesystem::path> demoDatabase;

  // The login of every command that needs one.
  std::string user;
  bool passwordFromStdin = false;
  bool remember = false;

  CliCommand command = CliCommand::None;
  std::string area;      // lines, ping, connect
  std::string line;      // ping (single test), connect
  bool fastest = false;  // connect: to the fastest line of the area instead of LINE
  std::string search;
  int passes = 1;
  int mode = 0;  // connect: 1 or 2, 0 as the main window has it
  std::string game;
  bool allTraffic = false;
  std::optional<int> ipChangeSeconds;
  std::optional<int> redialSeconds;
  std::string settingName, settingValue;
};

struct CliParse {
  CliOptions options;
  // Set when the parse ended the run: help printed (0) or a wrong command line (2).
  std::optional<int> exitCode;
};

// `argv` as main() has it; help and errors are printed on `out` and `err`.
CliParse ParseCliOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Whether the command line asks for the demo: --demo where the parser takes it as the option
// (before or after the command), not as an option's value nor after "--". Prints nothing.
bool CliAsksForDemo(int argc, const char* const* argv);

}  // namespace tarvo
