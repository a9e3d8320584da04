/*
 * Turns the text of a deployment INI file into a Deployment and checks each key as it reads it.
 * ParseDeployment reads each required key through a Reader. The Reader finds the entry and refuses
 * it when it is missing, too long or the wrong shape, throwing a DeploymentError that names the
 * source, section and key. The first bad key, in the order the keys are read, ends the parse.
 * LoadDeployment reads a file whole and passes it to ParseDeployment. IsHostAndPort and
 * IsServiceHost check address texts.
 */
#include "protocol/deployment.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "util/address_checks.h"
#include "util/codepage.h"
#include "util/ini.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {

// Longer than any value of the file (a host name and port are the longest).
constexpr std::size_t kMaxValueLength = 512;

// Reads typed values out of one parsed INI document and turns each failed lookup or check into a
// DeploymentError that starts with the source name.
class Reader {
 public:
  // Holds only a reference to `ini`, so the document must outlive the Reader; `source` only labels
  // the error messages.
  Reader(const IniDocument& ini, std::string source) : ini_(ini), source_(std::move(source)) {}

  // Checks the value as a whole rather than searching it, since regex_match needs the entire value
  // to fit `shape`. A missing section and a missing key give the same "is missing" error;
  // `expected` only fills the message.
  std::string Text(const char* section, const char* key, const std::regex& shape,
                   const char* expected) {
    const IniSection* s = ini_.FindSection(section);
    const IniEntry* e = s ? s->FindEntry(key) : nullptr;
    if (!e) throw DeploymentError(source_ + ": key [" + section + "] " + key + " is missing");
    // The regular expressions recurse once per character: a value longer than any setting is
    // refused before them, so that a huge one cannot exhaust the stack.
    if (e->value.size() > kMaxValueLength || !std::regex_match(e->value, shape))
      throw DeploymentError(source_ + ": key [" + section + "] " + key +
                            " is malformed: expected " + expected);
    return e->value;
  }

  // The value of a key the file may leave out; nullptr when it does.
  const std::string* Optional(const char* section, const char* key) {
    const IniSection* s = ini_.FindSection(section);
    const IniEntry* e = s ? s->FindEntry(key) : nullptr;
    // The pointer points into the document's entry, so it stays valid only while the IniDocument
    // lives; unlike Text, nothing about the value is checked here.
    return e ? &e->value : nullptr;
  }

  // Reads exactly `count` integers from `low` to `high` inclusive. With count 3, low 1 and high
  // 64, "1, 2, 64" gives {1, 2, 64}; "0,2,64" fails on the 0 and "1,2" fails on the count.
  std::vector<int> Numbers(const char* section, const char* key, std::size_t count, int low,
                           int high) {
    // The shape admits only digits, spaces and commas; whether those form valid numbers is decided
    // piece by piece below.
    std::string text = Text(section, key, std::regex("[0-9 ,]+"), "comma-separated numbers");
    std::vector<int> numbers;
    bool inRange = true;
    for (const std::string& piece : SplitPieces(text, ",")) {
      auto n = ParseInt32(Trim(piece));
      // Once a piece fails, inRange stays false, but the loop goes on so that the count still
      // equals the number of pieces.
      inRange = inRange && n && *n >= low && *n <= high;
      numbers.push_back(n.value_or(0));
    }
    // A bad piece and a wrong count give the same message, which states both rules.
    if (!inRange || numbers.size() != count)
      throw DeploymentError(source_ + ": key [" + section + "] " + key +
                            " is malformed: expected " + std::to_string(count) + " numbers from " +
                            std::to_string(low) + " to " + std::to_string(high));
    return numbers;
  }

 private:
  const IniDocument& ini_;
  std::string source_;
};

// Allows exactly one colon, because the host part admits only letters, digits, dots and hyphens
// and the port one to five digits; IsHostAndPort checks the port's range.
const std::regex kHostPort("[A-Za-z0-9.-]+:[0-9]{1,5}");
const std::regex kHex32("[0-9a-f]{32}");

}  // namespace

// The pattern lets ports up to 99999 through, so the port after the single colon is parsed and
// held to 1..65535: "host:80" passes, while "host:0" and "host:70000" fail. The length cap comes
// before the regex for the reason Reader::Text gives.
bool IsHostAndPort(const std::string& text) {
  if (text.size() > kMaxValueLength || !std::regex_match(text, kHostPort)) return false;
  auto port = ParseInt32(text.substr(text.rfind(':') + 1));
  return port && *port >= 1 && *port <= 65535;
}

// Accepts a host alone, or a host, one colon and a port of one to five digits within 1..65535. The
// host before the first colon must pass IsDottedIpv4 or IsHostName. A second colon ends up in the
// port and fails its digit test.
bool IsServiceHost(const std::string& text) {
  std::size_t colon = text.find(':');
  std::string_view host = std::string_view(text).substr(0, colon);
  if (!IsDottedIpv4(host) && !IsHostName(host)) return false;
  if (colon == std::string::npos) return true;
  std::string_view port = std::string_view(text).substr(colon + 1);
  // An empty port after the colon, as in "host:", is refused rather than treated as no port at
  // all.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  auto number = ParseInt32(port);
  return number && *number >= 1 && *number <= 65535;
}

Deployment ParseDeployment(const std::string& text, const std::string& sourceName) {
  IniDocument ini = IniDocument::Parse(text);
  Reader r(ini, sourceName);
  Deployment d;
  // Text checks the shape and length, and IsHostAndPort adds the port range; both failures report
  // the same expectation.
  auto host = [&](const char* key) {
    std::string value = r.Text("service", key, kHostPort, "host:port");
    if (!IsHostAndPort(value))
      throw DeploymentError(sourceName + ": key [service] " + key +
                            " is malformed: expected host:port");
    return value;
  };
  d.primaryCheckHost = host("PrimaryCheckHost");
  d.fallbackServiceHost = host("FallbackServiceHost");
  d.accountHost = host("AccountHost");
  d.bannerHost = host("BannerHost");
  // The name must both fit the shape and be one that IsKnownCodePage accepts.
  d.codePage =
      r.Text("service", "CodePage", std::regex("[A-Za-z0-9_-]+"), "a code page name such as GBK");
  if (!IsKnownCodePage(d.codePage))
    throw DeploymentError(sourceName + ": key [service] CodePage is malformed: unknown code page " +
                          d.codePage);
  // FormCodePage may be left out, and then d.formCodePage keeps whatever Deployment starts it
  // with; when present, it must pass the same two checks as CodePage.
  if (const std::string* form = r.Optional("service", "FormCodePage")) {
    if (!std::regex_match(*form, std::regex("[A-Za-z0-9_-]+")) || !IsKnownCodePage(*form))
      throw DeploymentError(sourceName +
                            ": key [service] FormCodePage is malformed: unknown code page \"" +
                            *form + "\" (expected a code page name such as UTF-8 or GBK)");
    d.formCodePage = *form;
  }

  // Each of these keys must be lowercase letters of an exact length.
  d.w1 = r.Text("keys", "W1", std::regex("[a-z]{4}"), "4 lowercase letters");
  d.w2 = r.Text("keys", "W2", std::regex("[a-z]{5}"), "5 lowercase letters");
  d.w3 = r.Text("keys", "W3", std::regex("[a-z]{7}"), "7 lowercase letters");
  d.w4 = r.Text("keys", "W4", std::regex("[a-z]{7}"), "7 lowercase letters");
  // Numbers with a count of 1 returns exactly one value, so [0] is always there.
  d.viewStrDrop = r.Numbers("keys", "ViewStrDrop", 1, 0, 31)[0];

  // Numbers returns exactly 3 and 4 values here, so each copy below writes that many elements.
  auto address = r.Numbers("scramble", "AddressBlocks", 3, 1, 64);
  auto password = r.Numbers("scramble", "PasswordBlocks", 4, 1, 64);
  std::copy(address.begin(), address.end(), d.scramble.addressBlocks.begin());
  std::copy(password.begin(), password.end(), d.scramble.passwordBlocks.begin());
  d.scramble.passwordPad = r.Numbers("scramble", "PasswordPad", 1, 0, 64)[0];

  d.tokenT = r.Text("tokens", "T", std::regex("[a-z0-9]{32}"), "32 lowercase letters or digits");
  d.separatorS1 = r.Text("tokens", "S1", kHex32, "32 lowercase hexadecimal digits");
  d.separatorS2 = r.Text("tokens", "S2", kHex32, "32 lowercase hexadecimal digits");
  // Two equal separators are refused, and the error is reported on S2.
  if (d.separatorS1 == d.separatorS2)
    throw DeploymentError(sourceName + ": key [tokens] S2 is malformed: it must differ from S1");
  d.tokenE = r.Text("tokens", "E", kHex32, "32 lowercase hexadecimal digits");
  d.prefixP = r.Text("tokens", "P", std::regex("[!-~]{10}"), "10 printable ASCII characters");
  d.checkDigitsC = r.Text("tokens", "C", std::regex("[0-9]{3}"), "3 decimal digits");
  return d;
}

Deployment LoadDeployment(const std::filesystem::path& file) {
  // Opened in binary mode so the bytes reach the parser unchanged, without newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DeploymentError(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  // The path also serves as the source name in error messages; sourceFile is set only after
  // parsing has succeeded.
  Deployment d = ParseDeployment(text.str(), file.string());
  d.sourceFile = file;
  return d;
}

}  // namespace tarvo
