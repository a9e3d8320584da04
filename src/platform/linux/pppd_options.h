#pragma once
// The files pppd reads for a dial.
//
// A link profile is a peer file: the profile as pppd options, with its values also kept as
// "#@name=value" comment lines so that the profile can be read back.
// Credentials live in a separate owner-only secrets file; a dial options file written for each
// dial ties the two together with the tunnel (pptp through pppd's "pty", or L2TP through xl2tpd)
// and the interface name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialer.h"

namespace tarvo::pppd {

// An absolute path of [A-Za-z0-9/._-] characters without "." or ".." components; what may be
// written into a line that pppd hands to a shell.
bool IsPlainPath(const std::filesystem::path& path);
// One options-file word that pppd reads back exactly: double-quoted, with backslash before every
// backslash and double quote.
std::string QuoteWord(std::string_view word);

// The peer file of a profile that passed CheckLinkProfile (credentials are never part of it).
std::string PeerFileText(const std::string& profileName, const LinkProfile& profile);
// The profile back from a peer file, without credentials; nothing when it is not one of ours.
std::optional<LinkProfile> ParsePeerFile(const std::string& text);

// For credentials that AreUsableCredentials accepts.
std::string SecretsFileText(const std::string& userName, const std::string& password);
// The user name of a secrets file.
std::optional<std::string> SecretsUserName(const std::string& text);

// What a dial adds to the profile.
struct DialOptions {
  std::filesystem::path peerFile;
  std::filesystem::path secretsFile;
  std::string ifname;  // "pppN"
  int unit = 0;        // N
  // Mode one: the pptp program and the server's dotted address, run by pppd as its "pty".
  // Empty for L2TP, where xl2tpd starts pppd and hands it the tunnel.
  std::filesystem::path pptpProgram;
  std::string serverAddress;
  std::string profileName;  // passed to pppd's scripts as ipparam
};

// The dial options file; nothing when a path, the profile name or the address fails its check.
std::optional<std::string> DialFileText(const DialOptions& dial);

}  // namespace tarvo::pppd
