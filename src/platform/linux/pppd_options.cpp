#include "platform/linux/pppd_options.h"

#include "platform/dial_entry_checks.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace tarvo::pppd {

namespace {

constexpr std::string_view kEntryFileMark = "# Phone-book entry of the Tarvo VPN client";
constexpr std::string_view kPropertyPrefix = "#@";
constexpr std::size_t kMaxPathLength = 1024;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The options the entry's properties ask of pppd, one per line.
void AppendAuthenticationOptions(const EntryProperties& e, std::ostream& out) {
  // With explicit protocol choices only those are allowed; without any, every protocol is,
  // except clear-text PAP when an encrypted password is required.
  bool explicitChoice = e.bRequirePAP || e.bRequireCHAP || e.bRequireMsCHAP || e.bRequireMsCHAP2;
  bool pap = explicitChoice ? e.bRequirePAP : !e.bRequireEncryptedPassword;
  bool chap = !explicitChoice || e.bRequireCHAP;
  bool mschap = !explicitChoice || e.bRequireMsCHAP;
  bool mschap2 = !explicitChoice || e.bRequireMsCHAP2;
  out << "noauth\n";  // the server need not prove itself to us
  out << "refuse-eap\n";
  if (!pap) out << "refuse-pap\n";
  if (!chap) out << "refuse-chap\n";
  if (!mschap) out << "refuse-mschap\n";
  if (!mschap2) out << "refuse-mschap-v2\n";
}

// pppd 2.4.9 negotiates MPPE only when a require-mppe option is given; it has no form that takes
// encryption when the server offers it and goes on without otherwise. The entry's encryption type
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
void AppendEncryptionOptions(const EntryProperties& e, std::ostream& out) {
  switch (e.EncryptionType) {
    case kEncryptNone:
      out << "nomppe\n";
      return;
    case kEncryptRequire:
      out << "require-mppe\n";
      break;
    case kEncryptRequireMax:
      out << "require-mppe-128\n";
      break;
    default:  // optional
      if (DialsL2tp(e.VpnStrategy)) return;
      out << "require-mppe-128\n";
      break;
  }
  out << "nomppe-stateful\n";
}

void AppendLinkOptions(const EntryProperties& e, std::ostream& out) {
  if (!e.bProtocolIp) out << "noip\n";
  out << "noipdefault\n";
  if (!e.bHeaderCompression) out << "novj\n";
  if (!e.bSoftwareCompression) out << "nobsdcomp\nnodeflate\n";
  if (e.bRemoteDefaultGateway)
    out << "defaultroute\nreplacedefaultroute\n";
  else
    out << "nodefaultroute\n";
}

// Property lines: name, and how the value is written and read back.
struct TextProperty {
  const char* name;
  std::string EntryProperties::*field;
};
struct NumberProperty {
  const char* name;
  int EntryProperties::*field;
};
struct FlagProperty {
  const char* name;
  bool EntryProperties::*field;
};

constexpr TextProperty kTextProperties[] = {
    {"DeviceName", &EntryProperties::DeviceName},
    {"DeviceType", &EntryProperties::DeviceType},
    {"LocalPhoneNumber", &EntryProperties::LocalPhoneNumber},
};
constexpr NumberProperty kNumberProperties[] = {
    {"PBLocation", &EntryProperties::PBLocation},
    {"VpnStrategy", &EntryProperties::VpnStrategy},
    {"PType", &EntryProperties::PType},
    {"EncryptionType", &EntryProperties::EncryptionType},
};
constexpr FlagProperty kFlagProperties[] = {
    {"bProtocolIp", &EntryProperties::bProtocolIp},
    {"bPreviewUserPw", &EntryProperties::bPreviewUserPw},
    {"bPreviewPhoneNumber", &EntryProperties::bPreviewPhoneNumber},
    {"bRequireDataEncryption", &EntryProperties::bRequireDataEncryption},
    {"bPromoteAlternates", &EntryProperties::bPromoteAlternates},
    {"bHeaderCompression", &EntryProperties::bHeaderCompression},
    {"bRequirePAP", &EntryProperties::bRequirePAP},
    {"bRequireEncryptedPassword", &EntryProperties::bRequireEncryptedPassword},
    {"bRequireCHAP", &EntryProperties::bRequireCHAP},
    {"bRequireMsCHAP", &EntryProperties::bRequireMsCHAP},
    {"bRequireMsCHAP2", &EntryProperties::bRequireMsCHAP2},
    {"bRemoteDefaultGateway", &EntryProperties::bRemoteDefaultGateway},
    {"bSoftwareCompression", &EntryProperties::bSoftwareCompression},
    {"bCustom", &EntryProperties::bCustom},
};

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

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

std::string EntryFileText(const std::string& entryName, const EntryProperties& e) {
  std::ostringstream out;
  out << kEntryFileMark << " (" << entryName << "). Written for one dial and removed after it.\n";
  for (const auto& p : kTextProperties)
    out << kPropertyPrefix << p.name << '=' << e.*p.field << '\n';
  for (const auto& p : kNumberProperties)
    out << kPropertyPrefix << p.name << '=' << e.*p.field << '\n';
  for (const auto& p : kFlagProperties)
    out << kPropertyPrefix << p.name << '=' << (e.*p.field ? 1 : 0) << '\n';
  AppendAuthenticationOptions(e, out);
  AppendEncryptionOptions(e, out);
  AppendLinkOptions(e, out);
  return out.str();
}

std::optional<EntryProperties> ParseEntryFile(const std::string& text) {
  if (text.compare(0, kEntryFileMark.size(), kEntryFileMark) != 0) return std::nullopt;
  EntryProperties e;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, kPropertyPrefix.size(), kPropertyPrefix) != 0) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string name = line.substr(kPropertyPrefix.size(), equals - kPropertyPrefix.size());
    std::string value = line.substr(equals + 1);
    bool known = false;
    for (const auto& p : kTextProperties)
      if (name == p.name) e.*p.field = value, known = true;
    for (const auto& p : kNumberProperties)
      if (name == p.name) {
        auto number = ParseInt(value);
        if (!number) return std::nullopt;
        e.*p.field = *number;
        known = true;
      }
    for (const auto& p : kFlagProperties)
      if (name == p.name) e.*p.field = value == "1", known = true;
    if (!known) return std::nullopt;
  }
  e.PhoneCanonical = e.LocalPhoneNumber;
  return e;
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
  if (!IsPlainPath(dial.entryFile) || !IsPlainPath(dial.secretsFile)) return std::nullopt;
  if (!IsEntryName(dial.entryName) || dial.ifname != "ppp" + std::to_string(dial.unit))
    return std::nullopt;
  std::ostringstream out;
  out << "# Dial of phone-book entry " << dial.entryName << ".\n";
  out << "file " << QuoteWord(dial.entryFile.native()) << '\n';
  out << "file " << QuoteWord(dial.secretsFile.native()) << '\n';
  out << "unit " << dial.unit << '\n';
  out << "ifname " << dial.ifname << '\n';
  out << "ipparam " << dial.entryName << '\n';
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
