/*
 * Implements the tarvo-service command line. RunAdminCommand looks up the first word in a static
 * command table, parses the remaining words against that command's own options and flags, checks
 * the count of positional words, then runs the handler. Handlers open the database named by --db,
 * work through its account, catalogue or settings stores, and print a confirmation. A UsageError
 * gives exit code 2 and the usage line, and any other exception gives 1. Passwords never come from
 * the command line: ReadSecret reads them from the input stream and turns off echo on a terminal.
 */
#include "admin_commands.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "protocol/deployment.h"
#include "reference_service.h"
#include "schema.h"
#include "secret_hash.h"
#include "service_database.h"
#include "service_time.h"
#include "util/text.h"
#include "validation.h"

namespace tarvo::service {

namespace {

// Defaults and upper bounds for ports, day counts and generated card fields.
constexpr int kDefaultPort = 8199;
constexpr int kDefaultAccountDays = 30;
constexpr int kDefaultCardValidDays = 365;
constexpr int kMaxDays = 36500;
constexpr std::size_t kGeneratedCardNumberDigits = 18;
constexpr std::size_t kGeneratedCardPasswordLength = 12;
// The alphabet leaves out I, O, l, 0 and 1, which are easily confused when a printed card password
// is typed in.
constexpr const char* kCardPasswordAlphabet =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

// Marks a wrong command line. RunAdminCommand catches it apart from other exceptions, prints the
// usage line and returns kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line: positional words, "--name value" options and "--name" flags.
class Arguments {
 public:
  // Any word starting with "--" must be a known flag or option. An option takes the next word as
  // its value even when that word starts with "--", and a repeated option keeps its last value.
  // For example, with --days as an option, {"NAME", "--days", "--free-test"} makes "--free-test"
  // the value of --days.
  Arguments(const std::vector<std::string>& words, const std::set<std::string>& options,
            const std::set<std::string>& flags) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (word.rfind("--", 0) != 0) {
        positional_.push_back(word);
      } else if (flags.count(word)) {
        flags_.insert(word);
      } else if (options.count(word)) {
        if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
        values_[word] = words[++i];
      } else {
        throw UsageError("unknown option " + word);
      }
    }
  }

  const std::vector<std::string>& positional() const { return positional_; }
  bool Flag(const std::string& name) const { return flags_.count(name) != 0; }
  std::optional<std::string> Option(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  std::string Required(const std::string& name) const {
    std::optional<std::string> value = Option(name);
    if (!value) throw UsageError(name + " is required");
    return *value;
  }
  // An absent option returns the fallback without the range check. AddCard relies on this by
  // passing 0, which is below its low bound of 1, to detect a missing --days.
  int Number(const std::string& name, int fallback, int low, int high) const {
    std::optional<std::string> text = Option(name);
    if (!text) return fallback;
    std::optional<int32_t> n = ParseInt32(*text);
    if (!n || *n < low || *n > high)
      throw UsageError(name + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    return *n;
  }

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
};

// One row of the command table. options and flags are the only "--" words the command accepts, and
// positionalCount is the exact number of other words it needs.
struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  std::set<std::string> options;
  std::set<std::string> flags;
  std::size_t positionalCount;
  std::function<void(const Arguments&, AdminIo&)> run;
};

int64_t Now() {
  return UnixSeconds(std::chrono::system_clock::now());
}

Deployment LoadDeploymentOption(const Arguments& args) {
  return LoadDeployment(args.Required("--deploy"));
}

// Reads one line from the input as a secret; on a terminal the typed characters are not shown.
std::string ReadSecret(AdminIo& io, const std::string& prompt) {
  // This is set only when the terminal settings could be read, so they are restored only when they
  // were changed.
  std::optional<termios> saved;
  if (io.interactive) {
    io.err << prompt << std::flush;
    termios current{};
    if (tcgetattr(STDIN_FILENO, &current) == 0) {
      saved = current;
      current.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSANOW, &current);
    }
  }
  std::string line;
  // The result is kept until echo is restored, so a failed read still leaves the terminal echoing.
  bool got = static_cast<bool>(std::getline(io.in, line));
  if (saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &*saved);
    io.err << "\n";
  }
  // The message names the prompt up to its colon; for example, "Dial-up password: " gives
  // "expected the Dial-up password on standard input".
  if (!got)
    throw UsageError("expected the " + prompt.substr(0, prompt.find(':')) + " on standard input");
  // Drops the carriage return that CRLF input leaves at the end of the line.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadNewPassword(AdminIo& io) {
  std::string password = ReadSecret(io, "Password: ");
  // The trimmed text is checked because HashPassword stores the trimmed password; the untrimmed
  // text is returned and trimmed again later.
  if (!IsAcceptablePassword(Trim(password)))
    throw StoreError("a password is " + std::to_string(kMinPasswordLength) + "-" +
                     std::to_string(kMaxPasswordLength) + " characters without control characters");
  return password;
}

void RequireAccountName(const std::string& name) {
  if (!IsAccountName(name)) throw StoreError("a user name is 1-32 letters and digits: " + name);
}

int64_t ParseDateArgument(const std::string& text) {
  std::optional<int64_t> date = ParseExpiryDate(text);
  if (!date) throw UsageError("not a date YYYY-MM-DD: " + text);
  return *date;
}

void Serve(const Arguments& args, AdminIo& io) {
  Deployment deployment = LoadDeploymentOption(args);
  // Port 0 is accepted.
  int port = args.Number("--port", kDefaultPort, 0, 65535);
  ReferenceService service(deployment, args.Required("--db"),
                           args.Option("--address").value_or("127.0.0.1"), port);
  if (std::optional<std::string> pages = args.Option("--pages")) service.SetPagesFolder(*pages);
  // std::endl flushes each request line as it is logged.
  service.SetRequestLog([&io](const std::string& line) { io.out << line << std::endl; });
  service.Start();
  io.out << "serving on " << service.HostAndPort() << std::endl;
  // Without a wait function, the service stops as soon as it has started.
  if (io.waitForShutdown) io.waitForShutdown();
  service.Stop();
}

void InitDb(const Arguments& args, AdminIo& io) {
  std::string file = args.Required("--db");
  if (std::filesystem::exists(file) && !args.Flag("--force"))
    throw StoreError(file + " exists already (--force replaces it)");
  CreateDatabase(file);
  io.out << "created " << file << "\n";
}

void SeedDemo(const Arguments& args, AdminIo& io) {
  Deployment deployment = LoadDeploymentOption(args);
  std::string file = args.Required("--db");
  CreateDemoDatabase(file, deployment);
  io.out << "created the demo database " << file << " (account " << kDemoUser << ")\n";
}

void AddUser(const Arguments& args, AdminIo& io) {
  Deployment deployment = LoadDeploymentOption(args);
  const std::string& name = args.positional()[0];
  RequireAccountName(name);
  // --days and --expires exclude each other. With neither, the account runs kDefaultAccountDays
  // from now.
  if (args.Option("--days") && args.Option("--expires"))
    throw UsageError("give --days or --expires, not both");
  int64_t now = Now();
  NewAccount account;
  account.name = name;
  account.expiresAt =
      args.Option("--expires")
          ? ParseDateArgument(*args.Option("--expires"))
          : now + args.Number("--days", kDefaultAccountDays, 0, kMaxDays) * kSecondsPerDay;
  account.freeTest = args.Flag("--free-test");
  account.maxConnections = args.Number("--limit", 1, 1, 1000);
  ServiceDatabase db(args.Required("--db"));
  // This check runs before the password prompt, so a name that is present fails without asking.
  // Find matches letter case exactly, while the conflict in Create ignores case, so a name
  // differing only in case is caught by the second check.
  if (db.accounts().Find(name)) throw StoreError("an account named " + name + " exists already");
  account.hashes = HashPassword(name, ReadNewPassword(io), deployment);
  if (!db.accounts().Create(account, now))
    throw StoreError("an account named " + name + " exists already");
  io.out << "added " << name << ", valid until " << FormatTime(account.expiresAt) << " UTC\n";
}

void SetPassword(const Arguments& args, AdminIo& io) {
  Deployment deployment = LoadDeploymentOption(args);
  const std::string& name = args.positional()[0];
  ServiceDatabase db(args.Required("--db"));
  // The name is checked before the prompt, so no password is asked for an unknown account.
  if (!db.accounts().Find(name)) throw StoreError("no account named " + name);
  db.accounts().SetPassword(name, HashPassword(name, ReadNewPassword(io), deployment));
  io.out << "changed the password of " << name << "\n";
}

void SetExpiry(const Arguments& args, AdminIo& io) {
  const std::string& name = args.positional()[0];
  // The date is parsed before the database is opened, so a bad date fails without touching the
  // file.
  int64_t expiresAt = ParseDateArgument(args.positional()[1]);
  ServiceDatabase db(args.Required("--db"));
  if (!db.accounts().SetExpiry(name, expiresAt)) throw StoreError("no account named " + name);
  io.out << name << " is valid until " << FormatTime(expiresAt) << " UTC\n";
}

void SetLimit(const Arguments& args, AdminIo& io) {
  const std::string& name = args.positional()[0];
  std::optional<int32_t> limit = ParseInt32(args.positional()[1]);
  if (!limit || *limit < 1 || *limit > 1000)
    throw UsageError("a connection limit is a number from 1 to 1000");
  ServiceDatabase db(args.Required("--db"));
  if (!db.accounts().SetConnectionLimit(name, *limit)) throw StoreError("no account named " + name);
  io.out << name << " may have " << *limit << " links at once\n";
}

void AddCard(const Arguments& args, AdminIo& io) {
  // With the fallback of 0, a missing --days is detected here instead of being rejected by the
  // range.
  int days = args.Number("--days", 0, 1, kMaxDays);
  if (days == 0) throw UsageError("--days is required");
  int validDays = args.Number("--valid-days", kDefaultCardValidDays, 1, kMaxDays);
  // A generated number is "TV" followed by 16 random digits, 18 characters in all.
  std::string number =
      args.Option("--number")
          .value_or("TV" + RandomText(kGeneratedCardNumberDigits - 2, "0123456789"));
  // A given number and a generated one pass the same length and letters-and-digits check.
  if (number.size() < kMinCardNumberLength || !IsPrintableToken(number, kMaxCardFieldLength) ||
      !IsAsciiAlnum(number))
    throw StoreError("a card number is " + std::to_string(kMinCardNumberLength) + "-" +
                     std::to_string(kMaxCardFieldLength) + " letters and digits");
  // The password is shown only in the printout below; the store keeps only its hash.
  std::string password = RandomText(kGeneratedCardPasswordLength, kCardPasswordAlphabet);
  ServiceDatabase db(args.Required("--db"));
  int64_t expiresAt = Now() + validDays * kSecondsPerDay;
  db.accounts().AddCard(number, password, days, expiresAt);
  io.out << "card " << number << " password " << password << " (" << days << " days, usable until "
         << FormatTime(expiresAt) << " UTC)\n";
}

void AddArea(const Arguments& args, AdminIo& io) {
  const std::string& name = args.positional()[0];
  ServiceDatabase db(args.Required("--db"));
  db.catalogue().AddArea(name, args.Option("--en").value_or(name));
  io.out << "added the area " << name << "\n";
}

void AddLine(const Arguments& args, AdminIo& io) {
  Line line;
  line.area = args.positional()[0];
  line.name = args.positional()[1];
  line.address = args.positional()[2];
  line.nameEn = args.Option("--en").value_or(line.name);
  line.l2tp = args.Flag("--l2tp");
  line.mark = args.Option("--mark").value_or("1");
  line.onlineRate = args.Option("--rate").value_or("");
  // The Line's own capacity is the fallback, and it is not range-checked when --capacity is
  // absent.
  line.capacity = args.Number("--capacity", line.capacity, 1, 1000000);
  std::string mode = args.Option("--credentials").value_or("own");
  std::optional<CredentialMode> credentials = ParseCredentialMode(mode);
  if (!credentials) throw UsageError("--credentials is own, issued or prefixed");
  line.credentials = *credentials;
  // Only issued credentials take a dial-up user, with the password read from input; any other mode
  // rejects --dial-user. --dial-prefix is tied to prefixed credentials in the same way.
  if (line.credentials == CredentialMode::Issued) {
    line.dialUser = args.Required("--dial-user");
    line.dialPassword = ReadSecret(io, "Dial-up password: ");
  } else if (args.Option("--dial-user")) {
    throw UsageError("--dial-user goes with --credentials issued");
  }
  if (line.credentials == CredentialMode::Prefixed)
    line.dialPrefix = args.Required("--dial-prefix");
  else if (args.Option("--dial-prefix"))
    throw UsageError("--dial-prefix goes with --credentials prefixed");
  ServiceDatabase db(args.Required("--db"));
  db.catalogue().AddLine(line);
  io.out << "added the line " << line.name << " to " << line.area << "\n";
}

void AddRouteSet(const Arguments& args, AdminIo& io) {
  RouteSet set;
  set.name = args.positional()[0];
  set.title = args.Required("--title");
  set.titleEn = args.Option("--title-en").value_or(set.title);
  set.hot = args.Flag("--hot");
  ServiceDatabase db(args.Required("--db"));
  db.catalogue().AddRouteSet(set);
  io.out << "added the route set " << set.name << "\n";
}

// "destination|mask" per line; blank lines and lines starting with "#" or ";" are skipped.
std::vector<Route> ReadRouteFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw StoreError(file + ": cannot be read");
  std::vector<Route> routes;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    // Skipped lines are counted too, so an error cites the line number in the file.
    ++number;
    std::string line = Trim(text);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    std::size_t bar = line.find('|');
    Route route;
    if (bar != std::string::npos) route = {Trim(line.substr(0, bar)), Trim(line.substr(bar + 1))};
    // The error is raised on the first bad line, before the database is opened, so the set keeps
    // its old routes.
    if (bar == std::string::npos || !IsDottedIPv4(route.destination) || !IsNetmask(route.mask))
      throw StoreError(file + ":" + std::to_string(number) +
                       ": expected destination|mask, found: " + line);
    routes.push_back(route);
  }
  return routes;
}

void ImportRoutes(const Arguments& args, AdminIo& io) {
  const std::string& set = args.positional()[0];
  std::vector<Route> routes = ReadRouteFile(args.positional()[1]);
  ServiceDatabase db(args.Required("--db"));
  db.catalogue().ReplaceRoutes(set, routes);
  io.out << "the route set " << set << " has " << routes.size() << " routes\n";
}

void AddGameZone(const Arguments& args, AdminIo& io) {
  ServiceDatabase db(args.Required("--db"));
  // The positional words are the set, then the line area and the zone.
  db.catalogue().AddGameZone(args.positional()[0], {args.positional()[1], args.positional()[2]});
  io.out << "added the zone " << args.positional()[2] << " to " << args.positional()[0] << "\n";
}

void Set(const Arguments& args, AdminIo& io) {
  ServiceDatabase db(args.Required("--db"));
  db.settings().Set(args.positional()[0], args.positional()[1]);
  // The value is read back from the store, so the printout shows what was actually saved.
  io.out << args.positional()[0] << " = " << db.settings().Get(args.positional()[0]) << "\n";
}

void ShowSettings(const Arguments& args, AdminIo& io) {
  ServiceDatabase db(args.Required("--db"));
  for (const SettingInfo& info : OperatorSettings::Known())
    io.out << info.key << " = " << db.settings().Get(info.key) << "    # " << info.help << "\n";
}

// The table is built once, on first use, and handlers are plain functions taken from it.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"serve",
       "serve --deploy FILE --db FILE [--address ADDRESS] [--port PORT] [--pages FOLDER]",
       "answer clients (default 127.0.0.1:8199) until interrupted",
       {"--deploy", "--db", "--address", "--port", "--pages"},
       {},
       0,
       Serve},
      {"init-db",
       "init-db --db FILE [--force]",
       "create an empty database",
       {"--db"},
       {"--force"},
       0,
       InitDb},
      {"seed-demo",
       "seed-demo --deploy FILE --db FILE",
       "create a database with the demo data (replaces FILE)",
       {"--deploy", "--db"},
       {},
       0,
       SeedDemo},
      {"add-user",
       "add-user --deploy FILE --db FILE NAME [--days N | --expires YYYY-MM-DD] [--free-test] "
       "[--limit N]",
       "add an account; its password is read from standard input",
       {"--deploy", "--db", "--days", "--expires", "--limit"},
       {"--free-test"},
       1,
       AddUser},
      {"set-password",
       "set-password --deploy FILE --db FILE NAME",
       "read a new password from standard input",
       {"--deploy", "--db"},
       {},
       1,
       SetPassword},
      {"set-expiry",
       "set-expiry --db FILE NAME YYYY-MM-DD",
       "valid through that day (UTC)",
       {"--db"},
       {},
       2,
       SetExpiry},
      {"set-limit",
       "set-limit --db FILE NAME N",
       "links the account may have at once",
       {"--db"},
       {},
       2,
       SetLimit},
      {"add-card",
       "add-card --db FILE --days N [--valid-days N] [--number NUMBER]",
       "add a prepaid card; prints its number and password",
       {"--db", "--days", "--valid-days", "--number"},
       {},
       0,
       AddCard},
      {"add-area",
       "add-area --db FILE NAME [--en NAME]",
       "add an area at the end of the catalogue",
       {"--db", "--en"},
       {},
       1,
       AddArea},
      {"add-line",
       "add-line --db FILE AREA NAME ADDRESS [--en NAME] [--l2tp] [--mark M] [--rate TEXT] "
       "[--capacity N] "
       "[--credentials own|issued|prefixed] [--dial-user NAME] [--dial-prefix PREFIX]",
       "add a line; with issued credentials the dial-up password is read from standard input",
       {"--db", "--en", "--mark", "--rate", "--capacity", "--credentials", "--dial-user",
        "--dial-prefix"},
       {"--l2tp"},
       3,
       AddLine},
      {"add-route-set",
       "add-route-set --db FILE NAME --title TITLE [--title-en TITLE] [--hot]",
       "add a game's route set",
       {"--db", "--title", "--title-en"},
       {"--hot"},
       1,
       AddRouteSet},
      {"import-routes",
       "import-routes --db FILE SET ROUTEFILE",
       "replace a route set's routes by the \"destination|mask\" lines of ROUTEFILE",
       {"--db"},
       {},
       2,
       ImportRoutes},
      {"add-game-zone",
       "add-game-zone --db FILE SET LINE-AREA ZONE",
       "offer a zone of the game on the game pages",
       {"--db"},
       {},
       3,
       AddGameZone},
      {"set", "set --db FILE KEY VALUE", "change a setting (see settings)", {"--db"}, {}, 2, Set},
      {"settings", "settings --db FILE", "show every setting", {"--db"}, {}, 0, ShowSettings},
  };
  return commands;
}

void PrintHelp(std::ostream& out) {
  out << "tarvo-service: the reference account-and-line service\n\nUsage:\n";
  for (const Command& command : Commands())
    out << "  tarvo-service " << command.usage << "\n      " << command.summary << "\n";
  out << "\nExit codes: 0 done, 1 failed, 2 wrong command line.\n";
}

}  // namespace

int RunAdminCommand(const std::vector<std::string>& args, AdminIo& io) {
  // With no arguments, help goes to the error stream and the exit code is kExitUsage. An explicit
  // help request goes to the output stream with exit code 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(args.empty() ? io.err : io.out);
    return args.empty() ? kExitUsage : kExitOk;
  }
  const Command* command = nullptr;
  for (const Command& candidate : Commands())
    if (args[0] == candidate.name) command = &candidate;
  if (!command) {
    io.err << "tarvo-service: unknown command " << args[0] << " (--help lists them)\n";
    return kExitUsage;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // "--help" anywhere after the command prints that command's usage before any parsing, even when
  // it stands where an option's value would go.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    io.out << "Usage: tarvo-service " << command->usage << "\n  " << command->summary << "\n";
    return kExitOk;
  }
  try {
    Arguments parsed(rest, command->options, command->flags);
    // The count is checked before run, so handlers may index positional() up to positionalCount
    // without checking.
    if (parsed.positional().size() != command->positionalCount)
      throw UsageError("expected " + std::to_string(command->positionalCount) + " argument(s)");
    command->run(parsed, io);
    return kExitOk;
  } catch (const UsageError& e) {
    io.err << "tarvo-service " << command->name << ": " << e.what() << "\nUsage: tarvo-service "
           << command->usage << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    io.err << "tarvo-service " << command->name << ": " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace tarvo::service
