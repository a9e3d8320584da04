/*
 * Names the DNS mechanisms by fixed words and checks an undo record against its mechanism's rules
 * for the interface, the servers, the file text and the link target. RefusedDnsUndo returns an
 * empty string to accept a record, or else the reason it is refused. NameServersOfText parses a
 * NameServer value into its IPv4 servers, which the adapter check compares with the record's list.
 */
#include "platform/dns_applier.h"

#include "util/inet.h"

namespace tarvo {

std::string_view DnsMechanismWord(DnsMechanism mechanism) {
  switch (mechanism) {
    case DnsMechanism::Resolved:
      return "resolved";
    case DnsMechanism::Resolvconf:
      return "resolvconf";
    case DnsMechanism::ResolvConfFile:
      return "resolv.conf";
    case DnsMechanism::AdapterNameServer:
      return "adapter-nameserver";
    case DnsMechanism::None:
      break;
  }
  return "none";
}

std::optional<DnsMechanism> DnsMechanismOfWord(std::string_view word) {
  // None is left out, so "none" maps to nothing even though DnsMechanismWord returns that word.
  // For the four other mechanisms, the two functions undo each other.
  for (DnsMechanism m : {DnsMechanism::Resolved, DnsMechanism::Resolvconf,
                         DnsMechanism::ResolvConfFile, DnsMechanism::AdapterNameServer})
    if (DnsMechanismWord(m) == word) return m;
  return std::nullopt;
}

bool IsNumericAddress(std::string_view text) {
  if (IsDottedIpv4(text)) return true;
  // Text of INET6_ADDRSTRLEN bytes or more cannot be an IPv6 address in text form. It is refused
  // before the copy into the NUL-terminated string that inet_pton reads.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return false;
  in6_addr address{};
  return ::inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

std::string RefusedDnsUndo(const DnsUndo& undo) {
  switch (undo.mechanism) {
    case DnsMechanism::Resolved:
    case DnsMechanism::Resolvconf:
      if (!IsSafeInterfaceName(undo.interface_name))
        return "interface \"" + undo.interface_name + "\" is not a valid name";
      for (const std::string& server : undo.servers)
        if (!IsNumericAddress(server)) return "\"" + server + "\" is not an address";
      return {};
    case DnsMechanism::ResolvConfFile:
      if (undo.file_text.size() > kMaxResolvConfText) return "resolv.conf text too long";
      if (undo.link_target.size() > kMaxLinkTarget) return "link target too long";
      for (char c : undo.link_target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          return "link target \"" + undo.link_target + "\" holds a control character";
      return {};
    case DnsMechanism::AdapterNameServer: {
      if (!IsAdapterGuid(undo.interface_name))
        return "adapter \"" + undo.interface_name + "\" is not a GUID in braces";
      // An empty file_text passes only when the server list is empty too.
      if (undo.file_text.empty()) return undo.servers.empty() ? "" : "servers without a value";
      // The value must end in its line break, which is dropped before the value is parsed.
      if (undo.file_text.size() > kMaxNameServerValue || undo.file_text.back() != '\n')
        return "the NameServer value is not a line of at most 1024 characters";
      std::string_view value(undo.file_text);
      value.remove_suffix(1);
      std::optional<std::vector<std::string>> servers = NameServersOfText(value);
      if (!servers || *servers != undo.servers)
        return "the NameServer value \"" + std::string(value) + "\" is not its servers";
      return {};
    }
    case DnsMechanism::None:
      break;
  }
  return "no mechanism";
}

std::optional<std::vector<std::string>> NameServersOfText(std::string_view text) {
  std::vector<std::string> servers;
  std::size_t start = 0;
  auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
  // Letting i reach text.size() treats the end as one more separator, so the last piece is taken.
  // Repeated separators give empty pieces that are skipped, so "a, b" yields two pieces.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !separator(text[i])) continue;
    std::string_view piece = text.substr(start, i - start);
    start = i + 1;
    if (piece.empty()) continue;
    // A single piece that is not a dotted IPv4 address fails the whole text. An empty text, or one
    // holding only separators, gives an empty list rather than nothing.
    if (!IsDottedIpv4(piece)) return std::nullopt;
    servers.emplace_back(piece);
  }
  return servers;
}

}  // namespace tarvo
