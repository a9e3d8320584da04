/*
 * Checks the text the pppd backend writes for a dial: the field validators, the peer file that
 * PeerFileText renders from a LinkProfile and ParsePeerFile reads back, the dial file DialFileText
 * builds around the pty command, and the table that turns pppd exit statuses into DialError
 * values. Most tests start from the valid profile ConnectProfile returns, change one field, render
 * it and look for whole option lines with HasLine or compare OptionLines byte for byte. The last
 * test runs the installed pppd in dryrun mode inside private namespaces to confirm that it accepts
 * every option written.
 */
#include "platform/linux/pppd_options.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/link_profile_checks.h"
#include "platform/linux/pppd_exit_codes.h"
#include "support/netns.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

// The profile the connect sequence saves for a line.
LinkProfile ConnectProfile(bool allTraffic, TunnelProtocol protocol = TunnelProtocol::Pptp) {
  // A dotted IPv4 server keeps this profile valid under CheckLinkProfile, so each test can change
  // one field from a known-good start.
  return ClientLinkProfile("203.0.113.7", protocol, allTraffic);
}

bool HasLine(const std::string& text, const std::string& line) {
  // The leading newline lets the first line match, and the trailing newline makes matches whole,
  // so looking for "require-mppe" does not hit "require-mppe-128"; a last line without its own
  // newline is never found.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The lines pppd reads as options: every line but the comments.
std::string OptionLines(const std::string& text) {
  std::string options;
  std::size_t start = 0;
  // start always sits at the first character of a line; a line beginning with '#' is dropped
  // together with its newline, and any other line is copied with its newline, so "# c\nnoauth\n"
  // gives "noauth\n".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A final line with no newline ends at the last character, so substr takes the rest whole and
    // start moves past the end, which stops the loop.
    if (end == std::string::npos) end = text.size() - 1;
    if (text[start] != '#') options += text.substr(start, end + 1 - start);
    start = end + 1;
  }
  return options;
}

TEST(LinkProfileChecksTest, ServerAddressesAreDottedIpv4OrHostNamesOnly) {
  // A server passes if either rule accepts it, and each bad value must fail both: shell
  // characters, spaces, a leading-zero or over-255 octet, the wrong number of octets, labels that
  // begin or end with '-', an all-digit last label, '_', a trailing newline and non-ASCII labels.
  for (const char* good : {"1.2.3.4", "255.255.255.255", "0.0.0.0", "vpn.example.com",
                           "a-b.example", "localhost", "xn--fsq.example"}) {
    EXPECT_TRUE(IsDottedIpv4(good) || IsHostName(good)) << good;
  }
  for (const char* bad :
       {"", "1.2.3.4;reboot", "1.2.3.4 --x", "$(id)", "`id`", "256.1.1.1", "01.2.3.4", "1.2.3",
        "1.2.3.4.5", "1..2.3", "-x.example", "x-.example", "a b", "host.123", "host_name.com",
        "1.2.3.4\n", "例え.jp", "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z-.com"}) {
    EXPECT_FALSE(IsDottedIpv4(bad) || IsHostName(bad)) << bad;
  }
  // A name whose only other fault is a single 64-character label must still be refused.
  EXPECT_FALSE(IsHostName(std::string(64, 'a') + ".com")) << "a label of 64 characters";
}

TEST(LinkProfileChecksTest, ProfileNamesAreTheClientsDigitStampsOnly) {
  // Profile names are digits only, one to 32 of them, so no name can carry a path separator, "..",
  // a space or a leading '-'.
  EXPECT_TRUE(IsProfileName("0305789045"));
  EXPECT_TRUE(IsProfileName(std::string(32, '9')));
  for (const std::string& bad :
       std::vector<std::string>{"", "12a", "../1", "1/2", " 1", "-1", std::string(33, '1')})
    EXPECT_FALSE(IsProfileName(bad)) << bad;
}

TEST(LinkProfileChecksTest, ProfilesWithAnUnusableValueAreRefused) {
  // The unchanged profile passes first, so each refusal below comes from the single field that
  // case changes.
  EXPECT_EQ(CheckLinkProfile(ConnectProfile(true)), DialError::None);
  struct Case {
    const char* what;
    void (*change)(LinkProfile&);
  };
  // TunnelProtocol{7} and LinkEncryption{9} are values outside the enumerators, which must be
  // refused, not mapped to some default.
  const Case cases[] = {
      {"a server with a command", [](LinkProfile& p) { p.server = "1.2.3.4;reboot"; }},
      {"no server", [](LinkProfile& p) { p.server.clear(); }},
      {"a protocol outside its values", [](LinkProfile& p) { p.protocol = TunnelProtocol{7}; }},
      {"an encryption outside its values",
       [](LinkProfile& p) { p.encryption = LinkEncryption{9}; }},
      {"a user name with a line break", [](LinkProfile& p) { p.userName = "a\nb"; }},
      {"a password too long", [](LinkProfile& p) { p.password = std::string(256, 'x'); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid profile, so changes never carry over from one case to
    // the next.
    LinkProfile profile = ConnectProfile(true);
    c.change(profile);
    EXPECT_EQ(CheckLinkProfile(profile), DialError::InvalidProfile) << c.what;
  }
}

// The options pppd reads for the client's profiles, line by line as they have always been.
TEST(PppdOptionsTest, ClientProfileGivesTheSameOptionsByteForByte) {
  struct Case {
    TunnelProtocol protocol;
    bool allTraffic;
    const char* options;
  };
  // PPTP adds require-mppe-128 and nomppe-stateful; all traffic adds defaultroute and
  // replacedefaultroute, and otherwise nodefaultroute; L2TP with optional encryption carries no
  // MPPE option at all.
  const Case cases[] = {
      {TunnelProtocol::Pptp, true,
       "noauth\nrefuse-eap\nrequire-mppe-128\nnomppe-stateful\nnoipdefault\ndefaultroute\n"
       "replacedefaultroute\n"},
      {TunnelProtocol::Pptp, false,
       "noauth\nrefuse-eap\nrequire-mppe-128\nnomppe-stateful\nnoipdefault\nnodefaultroute\n"},
      {TunnelProtocol::L2tp, true,
       "noauth\nrefuse-eap\nnoipdefault\ndefaultroute\nreplacedefaultroute\n"},
      {TunnelProtocol::L2tp, false, "noauth\nrefuse-eap\nnoipdefault\nnodefaultroute\n"},
  };
  for (const Case& c : cases) {
    std::string text = pppd::PeerFileText("1", ConnectProfile(c.allTraffic, c.protocol));
    // Only the header, the first line, is compared here; OptionLines drops it and any other '#'
    // line, such as the "#@" metadata ParsePeerFile reads, so the option comparison stays exact.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "# Phone-book entry of the Tarvo VPN client (1). Written for one dial and removed "
              "after it.\n");
    EXPECT_EQ(OptionLines(text), c.options)
        << (c.protocol == TunnelProtocol::L2tp ? "L2TP" : "PPTP") << ", all traffic "
        << c.allTraffic;
  }
}

TEST(PppdOptionsTest, ProfileOfTheConnectSequenceMapsToPppdOptions) {
  // present lists lines that must appear whole and absent lines that must not; the all-traffic
  // case also shows that by default no authentication method is refused and no compression is
  // turned off.
  struct Case {
    bool allTraffic;
    std::vector<std::string> present, absent;
  };
  // A PPTP line encrypts with stateless MPPE-128, which PPTP servers offer and most insist on.
  for (const auto& c :
       {Case{true,
             {"noauth", "refuse-eap", "defaultroute", "replacedefaultroute", "require-mppe-128",
              "nomppe-stateful"},
             {"nodefaultroute", "refuse-pap", "refuse-chap", "refuse-mschap", "refuse-mschap-v2",
              "nomppe", "require-mppe", "mppe-stateful", "novj", "nobsdcomp"}},
        Case{false, {"nodefaultroute", "require-mppe-128", "nomppe-stateful"}, {"defaultroute"}}}) {
    std::string text = pppd::PeerFileText("0305789045", ConnectProfile(c.allTraffic));
    // The whole text is printed on a failure so that a missing or stray line can be seen in
    // context.
    for (const auto& line : c.present) EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
    for (const auto& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << line << "\n" << text;
  }
}

TEST(PppdOptionsTest, AuthenticationEncryptionAndCompressionChoices) {
  struct Case {
    const char* what;
    void (*change)(LinkProfile&);
    std::vector<std::string> present, absent;
  };
  // Worked mapping from these cases: pap, chap or mschap off gives refuse-pap, refuse-chap or
  // refuse-mschap, while MS-CHAPv2 is never refused; Required gives require-mppe,
  // RequiredStrongest gives require-mppe-128, Optional gives require-mppe-128 on PPTP and nothing
  // on L2TP, and None gives nomppe; both required levels add nomppe-stateful; compression off
  // gives novj, nobsdcomp and nodeflate.
  const Case cases[] = {
      {"MS-CHAPv2 only",
       [](LinkProfile& p) { p.pap = p.chap = p.mschap = false; },
       {"refuse-pap", "refuse-chap", "refuse-mschap"},
       {"refuse-mschap-v2"}},
      {"no clear-text password",
       [](LinkProfile& p) { p.pap = false; },
       {"refuse-pap"},
       {"refuse-chap", "refuse-mschap", "refuse-mschap-v2"}},
      {"every method", [](LinkProfile&) {}, {}, {"refuse-pap", "refuse-chap"}},
      {"encryption required",
       [](LinkProfile& p) { p.encryption = LinkEncryption::Required; },
       {"require-mppe", "nomppe-stateful"},
       {"nomppe", "require-mppe-128"}},
      {"strongest encryption",
       [](LinkProfile& p) { p.encryption = LinkEncryption::RequiredStrongest; },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe", "require-mppe"}},
      {"optional encryption on PPTP: MPPE-128 all the same",
       [](LinkProfile& p) { p.encryption = LinkEncryption::Optional; },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe", "require-mppe"}},
      {"optional encryption on L2TP without IPsec: no MPPE",
       [](LinkProfile& p) { p.protocol = TunnelProtocol::L2tp; },
       {},
       {"nomppe", "require-mppe", "require-mppe-128", "nomppe-stateful"}},
      {"encryption required on L2TP",
       [](LinkProfile& p) {
         // L2TP on its own would drop MPPE; requiring the strongest encryption brings
         // require-mppe-128 back even on L2TP.
         p.protocol = TunnelProtocol::L2tp;
         p.encryption = LinkEncryption::RequiredStrongest;
       },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe"}},
      {"no encryption",
       [](LinkProfile& p) { p.encryption = LinkEncryption::None; },
       {"nomppe"},
       {"require-mppe", "require-mppe-128", "nomppe-stateful"}},
      {"no compression",
       [](LinkProfile& p) { p.headerCompression = p.dataCompression = false; },
       {"novj", "nobsdcomp", "nodeflate"},
       {}},
      {"IP always", [](LinkProfile&) {}, {"noipdefault"}, {"noip"}},
  };
  for (const auto& c : cases) {
    // Apart from the fields set here, the profile keeps LinkProfile's defaults, and the protocol
    // left at its default is the one the PPTP cases rely on.
    LinkProfile profile;
    profile.server = "203.0.113.7";
    profile.encryption = LinkEncryption::Optional;
    profile.dataCompression = true;
    c.change(profile);
    std::string text = pppd::PeerFileText("1", profile);
    for (const auto& line : c.present) EXPECT_TRUE(HasLine(text, line)) << c.what << ": " << line;
    for (const auto& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << c.what << ": " << line;
  }
}

TEST(PppdOptionsTest, PeerFileReadsBackAsWritten) {
  // Three profiles, one of them all defaults, are written and parsed back and must compare equal,
  // so every field the peer file stores has to be recoverable from its text.
  for (LinkProfile written :
       {ConnectProfile(false), ConnectProfile(true, TunnelProtocol::L2tp), LinkProfile{}}) {
    // A host name goes in here: the peer file stores it, although DialFileText refuses it for the
    // pty command.
    written.server = "vpn.example.com";
    auto read = pppd::ParsePeerFile(pppd::PeerFileText("0305789045", written));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
  }
  LinkProfile withCredentials = ConnectProfile(true);
  withCredentials.userName = "player1";
  withCredentials.password = "secret";
  std::string text = pppd::PeerFileText("1", withCredentials);
  // The credentials are not written into the peer file.
  EXPECT_EQ(text.find("player1"), std::string::npos) << "credentials stay out of the peer file";
  EXPECT_EQ(text.find("secret"), std::string::npos);
  // Text holding nothing but options is not one of this client's peer files and parses to nothing.
  EXPECT_FALSE(pppd::ParsePeerFile("noauth\n")) << "a file that is not one of our peer files";
  std::string unknownValue = pppd::PeerFileText("1", ConnectProfile(true));
  // Placed right after the header, a protocol value that names no enumerator makes the whole parse
  // fail instead of falling back.
  unknownValue.insert(unknownValue.find('\n') + 1, "#@protocol=sstp\n");
  EXPECT_FALSE(pppd::ParsePeerFile(unknownValue)) << "a value that names nothing";
}

TEST(PppdOptionsTest, PptpCommandTakesOnlyPlainPathsAndDottedAddresses) {
  // The fields in order are the peer file, the secrets file, the interface name, a number paired
  // with it (0 for ppp0, 7 for ppp7 below), the pptp program, the server address and the profile
  // name.
  pppd::DialOptions dial{"/var/lib/tarvovpnclient/phonebook/1",
                         "/run/tarvovpnclient/secrets/1",
                         "ppp0",
                         0,
                         "/usr/sbin/pptp",
                         "203.0.113.7",
                         "1"};
  auto text = pppd::DialFileText(dial);
  ASSERT_TRUE(text);
  // The whole pptp command sits inside one quoted pty option, which is why only values that cannot
  // break out of the quotes are allowed.
  EXPECT_TRUE(HasLine(*text, "pty \"/usr/sbin/pptp 203.0.113.7 --nolaunchpppd\""));
  EXPECT_TRUE(HasLine(*text, "ifname ppp0"));

  // A host name is refused even though profiles accept one: the pty command takes only a dotted
  // address, so a name has to be looked up first.
  for (const char* server : {"vpn.example.com", "1.2.3.4;id", "1.2.3.4 -x", ""}) {
    auto bad = dial;
    bad.serverAddress = server;
    EXPECT_FALSE(pppd::DialFileText(bad)) << server;
  }
  // The program must be an absolute path with no space, ';' or ".." part.
  for (const char* program : {"pptp", "/usr/sbin/pp tp", "/usr/sbin/pptp;id", "/a/../pptp"}) {
    auto bad = dial;
    bad.pptpProgram = program;
    EXPECT_FALSE(pppd::DialFileText(bad)) << program;
  }
}

TEST(PppdExitCodesTest, EveryDocumentedStatusHasOneErrorTheMonitorKnows) {
  std::size_t rows = 0;
  const pppd::ExitCodeRow* table = pppd::ExitCodeTable(rows);
  // The table holds 20 rows, and row i holds status i.
  ASSERT_EQ(rows, 20u);
  for (std::size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(table[i].exitCode, static_cast<int>(i));
    // No row, status 0 included, maps to DialError::None.
    EXPECT_NE(table[i].error, DialError::None) << "status " << i;
    EXPECT_FALSE(table[i].reason.empty());
  }
  EXPECT_EQ(pppd::DialErrorOfExitCode(19), DialError::AuthenticationRefused);
  EXPECT_EQ(pppd::DialErrorOfExitCode(9), DialError::ServerUnreachable);
  // Statuses can share an error: 9 and 16 both give ServerUnreachable.
  EXPECT_EQ(pppd::DialErrorOfExitCode(16), DialError::ServerUnreachable);
  EXPECT_EQ(pppd::DialErrorOfExitCode(11), DialError::ServerNotAuthenticated);
  // A status beyond the table still gives an error, never None.
  EXPECT_NE(pppd::DialErrorOfExitCode(77), DialError::None) << "an undocumented status";
}

// The real pppd reads the files we write and accepts every option in them, for each way a
// profile can encrypt and for both tunnels (pptp as pppd's pty; for L2TP xl2tpd hands pppd a pty as
// its device with "passive nodetach"). pppd checks its options before it opens the kernel driver; a
// private mount namespace gives it a /dev/ppp (a null device) for its dry run.
TEST(PppdOptionsTest, RealPppdAcceptsTheFilesWeWrite) {
  const char* pppdProgram = "/usr/sbin/pppd";
  if (::access(pppdProgram, X_OK) != 0) GTEST_SKIP() << "pppd is not installed";
  TARVO_REQUIRE_NETNS();
  struct Case {
    bool allTraffic;
    TunnelProtocol protocol;
    LinkEncryption encryption;
    std::vector<std::string> shown;  // options pppd lists as in effect
  };
  using enum TunnelProtocol;
  using enum LinkEncryption;
  // Each row sets protocol and encryption on top of ConnectProfile and names the options pppd's
  // dryrun listing must show for them.
  const Case cases[] = {
      {true, Pptp, Optional, {"replacedefaultroute", "require-mppe-128", "nomppe-stateful"}},
      {false, Pptp, Optional, {"nodefaultroute", "require-mppe-128", "nomppe-stateful"}},
      {false, Pptp, Required, {"require-mppe", "nomppe-stateful"}},
      {false, Pptp, RequiredStrongest, {"require-mppe-128", "nomppe-stateful"}},
      {false, Pptp, None, {"nomppe"}},
      {false, L2tp, Optional, {"nodefaultroute"}},
      {true, L2tp, RequiredStrongest, {"require-mppe-128", "nomppe-stateful"}},
  };
  // A single temporary directory serves every case, and its entry, secrets and dial files are
  // overwritten on each round.
  testing::TempDir dir;
  for (const Case& c : cases) {
    bool l2tp = c.protocol == L2tp;
    std::string what = std::string(l2tp ? "L2TP" : "PPTP") + ", encryption " +
                       std::to_string(static_cast<int>(c.encryption)) +
                       (c.allTraffic ? ", all traffic" : "");
    LinkProfile profile = ConnectProfile(c.allTraffic, c.protocol);
    profile.encryption = c.encryption;
    testing::WriteFile(dir / "entry", pppd::PeerFileText("1", profile));
    // The user name has a backslash, and the password has a space, a double quote, a backslash and
    // a '#', so pppd reading the secrets file tests SecretsFileText's quoting.
    testing::WriteFile(dir / "secrets",
                       pppd::SecretsFileText("TARVOPREF3\\player", "pa ss\"wo\\rd#1"));
    // For L2TP the pptp program and server stay empty, and DialFileText must still succeed: the
    // empty text value_or would write otherwise lacks the ifname line checked below.
    pppd::DialOptions dial{dir / "entry", dir / "secrets", "ppp7", 7, {}, {}, "1"};
    if (!l2tp) {
      dial.pptpProgram = "/usr/sbin/pptp";
      dial.serverAddress = "203.0.113.7";
    }
    testing::WriteFile(dir / "dial", pppd::DialFileText(dial).value_or(""));
    std::string device = l2tp ? "/dev/null passive nodetach " : "";
    // Sh fails the test when pppd exits non-zero, as it does on an unknown or invalid option.
    std::string output = testing::Sh(
        "unshare -m -n sh -c 'mount --make-rprivate / && mount -t tmpfs none /dev && "
        "mknod /dev/null c 1 3 && chmod 666 /dev/null && mknod /dev/ppp c 1 3 && " +
        std::string(pppdProgram) + " " + device + "file " + (dir / "dial").native() +
        " dryrun' 2>&1");
    // pppd lists the options in effect only after it has parsed all of them.
    EXPECT_NE(output.find("pppd options in effect"), std::string::npos) << what << "\n" << output;
    EXPECT_EQ(output.find("unrecognized option"), std::string::npos) << what << "\n" << output;
    if (!l2tp) {
      EXPECT_NE(output.find("pty /usr/sbin/pptp 203.0.113.7 --nolaunchpppd"), std::string::npos)
          << what << "\n"
          << output;
    }
    EXPECT_NE(output.find("ifname ppp7"), std::string::npos) << what;
    // The listing shows one option per line followed by a tab, so a leading newline and a trailing
    // tab match each option whole.
    for (const std::string& option : c.shown)
      EXPECT_NE(output.find("\n" + option + "\t"), std::string::npos)
          << what << ": " << option << "\n"
          << output;
    // The dryrun listing must never echo the password from the secrets file.
    EXPECT_EQ(output.find("pa ss"), std::string::npos) << "pppd shows the password: " << output;
  }
}

}  // namespace
}  // namespace tarvo
