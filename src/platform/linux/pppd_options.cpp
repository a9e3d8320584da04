#include "platform/linux/pppd_options.h"

#include "platform/link_profile_checks.h"

#include <sstream>
#include <utility>
#include <vector>

namespace tarvo::pppd {

namespace {

// The first line of a peer file of ours; "#@name=value" lines keep the profile's values.
constexpr std::string_view kPeerFileMark = "# Phone-book entry of the Tarvo VPN client";
constexpr std::string_view kValuePrefix = "#@";
constexpr std::size_t kMaxPathLength = 1024;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The authentication methods the profile accepts; pppd refuses the others.
void AppendAuthenticationOptions(const LinkProfile& p, std::ostream& out) {
  out << "noauth\n";  // the server need not prove itself to us
  out << "refuse-eap\n";
  if (!p.pap) out << "refuse-pap\n";
  if (!p.chap) out << "refuse-chap\n";
  if (!p.mschap) out << "refuse-mschap\n";
  if (!p.mschapV2) out << "refuse-mschap-v2\n";
}

// pppd 2.4.9 negotiates MPPE only when a require-mppe option is given; it has no form that takes
// encryption when the server offers it and goes on without otherwise. The profile's encryption
// decides:
//  - none: no MPPE;
//  - required: MPPE of either strength; strongest: MPPE-128 only;
//  - optional, on a PPTP line: MPPE-128 is required all the same. PPTP servers offer MPPE-128
//    (Windows RRAS, pptpd and accel-ppp all do, and most refuse a link without it), so a PPTP user
//    expects the tunnel encrypted. A retry without MPPE when the server offers none would let
//    anyone on the path strip the encryption by rejecting it, and send the user's traffic in the
//    clear without telling; such a server is refused instead (the dial fails with the error of
//    pppd's failed negotiation).
//  - optional, on an L2TP line: no MPPE. These lines are L2TP without IPsec, whose servers
//    normally offer no MPPE; requiring it would make every such line fail.
// Every MPPE link is stateless, as servers commonly insist: a stateful one falls apart for good
// at the first lost packet.
void AppendEncryptionOptions(const LinkProfile& p, std::ostream& out) {
  switch (p.encryption) {
    case LinkEncryption::None:
      out << "nomppe\n";
      return;
    case LinkEncryption::Required:
      out << "require-mppe\n";
      break;
    case LinkEncryption::RequiredStrongest:
      out << "require-mppe-128\n";
      break;
    case LinkEncryption::Optional:
      if (p.protocol == TunnelProtocol::L2tp) return;
      out << "require-mppe-128\n";
      break;
  }
  out << "nomppe-stateful\n";
}

void AppendLinkOptions(const LinkProfile& p, std::ostream& out) {
  out << "noipdefault\n";
  if (!p.headerCompression) out << "novj\n";
  if (!p.dataCompression) out << "nobsdcomp\nnodeflate\n";
  if (p.defaultRoute)
    out << "defaultroute\nreplacedefaultroute\n";
  else
    out << "nodefaultroute\n";
}

// The profile's values as "#@name=value" lines, each written and read back by one row.
struct ProfileValue {
  const char* name;
  std::string (*write)(const LinkProfile&);
  bool (*read)(const std::string&, LinkProfile&);  // false: not a value of this name
};

template <bool LinkProfile::*field>
std::string WriteFlag(const LinkProfile& p) {
  return p.*field ? "1" : "0";
}
template <bool LinkProfile::*field>
bool ReadFlag(const std::string& text, LinkProfile& p) {
  if (text != "0" && text != "1") return false;
  p.*field = text == "1";
  return true;
}

constexpr std::pair<TunnelProtocol, const char*> kProtocolWords[] = {
    {TunnelProtocol::Pptp, "pptp"},
    {TunnelProtocol::L2tp, "l2tp"},
};
constexpr std::pair<LinkEncryption, const char*> kEncryptionWords[] = {
    {LinkEncryption::None, "none"},
    {LinkEncryption::Optional, "optional"},
    {LinkEncryption::Required, "required"},
    {LinkEncryption::RequiredStrongest, "strongest"},
};

template <class Value, std::size_t n>
std::string WordOf(const std::pair<Value, const char*> (&words)[n], Value value) {
  for (const auto& [known, word] : words)
    if (known == value) return word;
  return {};
}
template <class Value, std::size_t n>
bool ValueOf(const std::pair<Value, const char*> (&words)[n], const std::string& text,
             Value& value) {
  for (const auto& [known, word] : words)
    if (text == word) {
      value = known;
      return true;
    }
  return false;
}

const ProfileValue kProfileValues[] = {
    {"server", [](const LinkProfile& p) { return p.server; },
     [](const std::string& t, LinkProfile& p) {
       p.server = t;
       return true;
     }},
    {"protocol", [](const LinkProfile& p) { return WordOf(kProtocolWords, p.protocol); },
     [](const std::string& t, LinkProfile& p) { return ValueOf(kProtocolWords, t, p.protocol); }},
    {"encryption", [](const LinkProfile& p) { return WordOf(kEncryptionWords, p.encryption); },
     [](const std::string& t, LinkProfile& p) {
       return ValueOf(kEncryptionWords, t, p.encryption);
     }},
    {"defaultRoute", WriteFlag<&LinkProfile::defaultRoute>, ReadFlag<&LinkProfile::defaultRoute>},
    {"pap", WriteFlag<&LinkProfile::pap>, ReadFlag<&LinkProfile::pap>},
    {"chap", WriteFlag<&LinkProfile::chap>, ReadFlag<&LinkProfile::chap>},
    {"mschap", WriteFlag<&LinkProfile::mschap>, ReadFlag<&LinkProfile::mschap>},
    {"mschapV2", WriteFlag<&LinkProfile::mschapV2>, ReadFlag<&LinkProfile::mschapV2>},
    {"headerCompression", WriteFlag<&LinkProfile::headerCompression>,
     ReadFlag<&LinkProfile::headerCompression>},
    {"dataCompression", WriteFlag<&LinkProfile::dataCompression>,
     ReadFlag<&LinkProfile::dataCompression>},
};

// Reads one word written by QuoteWord; nothing when the text is not such a word.
std::optional<std::string> UnquoteWord(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string word;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 2 >= text.size()) return std::nullopt;
      c = text[++i];
    } else if (c == '"') {
      return std::nullopt;
    }
    word += c;
  }
  return word;
}

}  // namespace

bool IsPlainPath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.front() != '/' || text.size() > kMaxPathLength) return false;
  for (char c : text)
    if (!IsAlpha(c) && !IsDigit(c) && c != '/' && c != '.' && c != '_' && c != '-') return false;
  for (const auto& component : path)
    if (component == "." || component == "..") return false;
  return true;
}

std::string QuoteWord(std::string_view word) {
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string PeerFileText(const std::string& profileName, const LinkProfile& profile) {
  std::ostringstream out;
  out << kPeerFileMark << " (" << profileName << "). Written for one dial and removed after it.\n";
  for (const ProfileValue& value : kProfileValues)
    out << kValuePrefix << value.name << '=' << value.write(profile) << '\n';
  AppendAuthenticationOptions(profile, out);
  AppendEncryptionOptions(profile, out);
  AppendLinkOptions(profile, out);
  return out.str();
}

std::optional<LinkProfile> ParsePeerFile(const std::string& text) {
  if (text.compare(0, kPeerFileMark.size(), kPeerFileMark) != 0) return std::nullopt;
  LinkProfile profile;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, kValuePrefix.size(), kValuePrefix) != 0) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string name = line.substr(kValuePrefix.size(), equals - kValuePrefix.size());
    std::string text = line.substr(equals + 1);
    const ProfileValue* value = nullptr;
    for (const ProfileValue& known : kProfileValues)
      if (name == known.name) value = &known;
    if (!value || !value->read(text, profile)) return std::nullopt;
  }
  return profile;
}

std::string SecretsFileText(const std::string& userName, const std::string& password) {
  return "# Credentials of one phone-book entry of the Tarvo VPN client; read by pppd only.\n"
         "user " +
         QuoteWord(userName) + "\npassword " + QuoteWord(password) + "\n";
}

std::optional<std::string> SecretsUserName(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 5, "user ") == 0) return UnquoteWord(std::string_view(line).substr(5));
  return std::nullopt;
}

std::optional<std::string> DialFileText(const DialOptions& dial) {
  if (!IsPlainPath(dial.peerFile) || !IsPlainPath(dial.secretsFile)) return std::nullopt;
  if (!IsProfileName(dial.profileName) || dial.ifname != "ppp" + std::to_string(dial.unit))
    return std::nullopt;
  std::ostringstream out;
  out << "# Dial of phone-book entry " << dial.profileName << ".\n";
  out << "file " << QuoteWord(dial.peerFile.native()) << '\n';
  out << "file " << QuoteWord(dial.secretsFile.native()) << '\n';
  out << "unit " << dial.unit << '\n';
  out << "ifname " << dial.ifname << '\n';
  out << "ipparam " << dial.profileName << '\n';
  if (!dial.pptpProgram.empty()) {
    // pppd runs its pty command through a shell: only a plain path and a dotted address go in.
    if (!IsPlainPath(dial.pptpProgram) || !IsDottedIpv4(dial.serverAddress)) return std::nullopt;
    out << "nodetach\n";
    out << "pty "
        << QuoteWord(dial.pptpProgram.native() + " " + dial.serverAddress + " --nolaunchpppd")
        << '\n';
  }
  return out.str();
}

}  // namespace tarvo::pppd
