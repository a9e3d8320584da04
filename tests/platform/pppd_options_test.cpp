#include "platform/linux/pppd_options.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dial_entry_checks.h"
#include "platform/linux/pppd_exit_codes.h"
#include "support/netns.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

// The entry the connect sequence writes for a line.
EntryProperties ConnectEntry(bool allTraffic) {
  EntryProperties e = EntryProperties::Defaults();
  e.PBLocation = kPhoneBookAllUsers;
  e.DeviceName = "WAN 微型端口 (PPTP)";
  e.VpnStrategy = kVpnPptpFirst;
  e.DeviceType = "vpn";
  e.bPreviewUserPw = e.bPreviewPhoneNumber = true;
  e.LocalPhoneNumber = "203.0.113.7";
  e.bRequireDataEncryption = true;
  e.EncryptionType = kEncryptOptional;
  e.bPromoteAlternates = false;
  e.bHeaderCompression = true;
  e.bRequirePAP = e.bRequireEncryptedPassword = e.bRequireCHAP = true;
  e.bRequireMsCHAP = e.bRequireMsCHAP2 = true;
  if (!allTraffic) e.bRemoteDefaultGateway = false;
  e.bSoftwareCompression = e.bCustom = true;
  e.PType = kTypeVpn;
  return e;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(DialEntryChecksTest, ServerAddressesAreDottedIpv4OrHostNamesOnly) {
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
  EXPECT_FALSE(IsHostName(std::string(64, 'a') + ".com")) << "a label of 64 characters";
}

TEST(DialEntryChecksTest, EntryNamesAreTheClientsDigitStampsOnly) {
  EXPECT_TRUE(IsEntryName("0305789045"));
  EXPECT_TRUE(IsEntryName(std::string(32, '9')));
  for (const std::string& bad :
       std::vector<std::string>{"", "12a", "../1", "1/2", " 1", "-1", std::string(33, '1')})
    EXPECT_FALSE(IsEntryName(bad)) << bad;
}

TEST(PppdOptionsTest, EntryOfTheConnectSequenceMapsToPppdOptions) {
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
    std::string text = pppd::EntryFileText("0305789045", ConnectEntry(c.allTraffic));
    for (const auto& line : c.present) EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
    for (const auto& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << line << "\n" << text;
  }
}

TEST(PppdOptionsTest, AuthenticationEncryptionAndCompressionChoices) {
  struct Case {
    const char* what;
    void (*change)(EntryProperties&);
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"MS-CHAPv2 only",
       [](EntryProperties& e) { e.bRequireMsCHAP2 = true; },
       {"refuse-pap", "refuse-chap", "refuse-mschap"},
       {"refuse-mschap-v2"}},
      {"no choice, encrypted password",
       [](EntryProperties& e) { e.bRequireEncryptedPassword = true; },
       {"refuse-pap"},
       {"refuse-chap", "refuse-mschap", "refuse-mschap-v2"}},
      {"no choice at all", [](EntryProperties&) {}, {}, {"refuse-pap", "refuse-chap"}},
      {"encryption required",
       [](EntryProperties& e) { e.EncryptionType = kEncryptRequire; },
       {"require-mppe", "nomppe-stateful"},
       {"nomppe", "require-mppe-128"}},
      {"strongest encryption",
       [](EntryProperties& e) { e.EncryptionType = kEncryptRequireMax; },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe", "require-mppe"}},
      {"optional encryption on PPTP: MPPE-128 all the same",
       [](EntryProperties& e) { e.EncryptionType = kEncryptOptional; },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe", "require-mppe"}},
      {"optional encryption on L2TP without IPsec: no MPPE",
       [](EntryProperties& e) { e.VpnStrategy = kVpnL2tpOnly; },
       {},
       {"nomppe", "require-mppe", "require-mppe-128", "nomppe-stateful"}},
      {"encryption required on L2TP",
       [](EntryProperties& e) {
         e.VpnStrategy = kVpnL2tpOnly;
         e.EncryptionType = kEncryptRequireMax;
       },
       {"require-mppe-128", "nomppe-stateful"},
       {"nomppe"}},
      {"no encryption",
       [](EntryProperties& e) { e.EncryptionType = kEncryptNone; },
       {"nomppe"},
       {"require-mppe", "require-mppe-128", "nomppe-stateful"}},
      {"no compression",
       [](EntryProperties& e) { e.bHeaderCompression = e.bSoftwareCompression = false; },
       {"novj", "nobsdcomp", "nodeflate"},
       {}},
      {"no TCP/IP", [](EntryProperties& e) { e.bProtocolIp = false; }, {"noip"}, {}},
  };
  for (const auto& c : cases) {
    EntryProperties e = EntryProperties::Defaults();
    e.DeviceType = "vpn";
    e.LocalPhoneNumber = "203.0.113.7";
    e.EncryptionType = kEncryptOptional;
    e.bSoftwareCompression = true;
    c.change(e);
    std::string text = pppd::EntryFileText("1", e);
    for (const auto& line : c.present) EXPECT_TRUE(HasLine(text, line)) << c.what << ": " << line;
    for (const auto& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << c.what << ": " << line;
  }
}

TEST(PppdOptionsTest, EntryFileReadsBackAsWritten) {
  EntryProperties written = ConnectEntry(false);
  auto read = pppd::ParseEntryFile(pppd::EntryFileText("0305789045", written));
  ASSERT_TRUE(read);
  written.PhoneCanonical = written.LocalPhoneNumber;
  EXPECT_EQ(*read, written);
  EXPECT_FALSE(pppd::ParseEntryFile("noauth\n")) << "a file that is not one of our entries";
}

TEST(PppdOptionsTest, PptpCommandTakesOnlyPlainPathsAndDottedAddresses) {
  pppd::DialOptions dial{"/var/lib/tarvovpnclient/phonebook/1",
                         "/run/tarvovpnclient/secrets/1",
                         "ppp0",
                         0,
                         "/usr/sbin/pptp",
                         "203.0.113.7",
                         "1"};
  auto text = pppd::DialFileText(dial);
  ASSERT_TRUE(text);
  EXPECT_TRUE(HasLine(*text, "pty \"/usr/sbin/pptp 203.0.113.7 --nolaunchpppd\""));
  EXPECT_TRUE(HasLine(*text, "ifname ppp0"));

  for (const char* server : {"vpn.example.com", "1.2.3.4;id", "1.2.3.4 -x", ""}) {
    auto bad = dial;
    bad.serverAddress = server;
    EXPECT_FALSE(pppd::DialFileText(bad)) << server;
  }
  for (const char* program : {"pptp", "/usr/sbin/pp tp", "/usr/sbin/pptp;id", "/a/../pptp"}) {
    auto bad = dial;
    bad.pptpProgram = program;
    EXPECT_FALSE(pppd::DialFileText(bad)) << program;
  }
}

TEST(PppdExitCodesTest, EveryDocumentedStatusHasOneErrorTheMonitorKnows) {
  std::size_t rows = 0;
  const pppd::ExitCodeRow* table = pppd::ExitCodeTable(rows);
  ASSERT_EQ(rows, 20u);
  for (std::size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(table[i].exitCode, static_cast<int>(i));
    EXPECT_TRUE(IsDialError(table[i].error)) << "status " << i;
    EXPECT_FALSE(table[i].reason.empty());
  }
  EXPECT_EQ(pppd::DialErrorOfExitCode(19), kErrorAuthenticationFailure);
  EXPECT_EQ(pppd::DialErrorOfExitCode(9), kErrorVpnServerUnreachable);
  EXPECT_EQ(pppd::DialErrorOfExitCode(16), kErrorVpnServerUnreachable);
  EXPECT_EQ(pppd::DialErrorOfExitCode(11), kErrorServerNotAuthenticated);
  EXPECT_TRUE(IsDialError(pppd::DialErrorOfExitCode(77))) << "an undocumented status";
}

// The real pppd reads the files we write and accepts every option in them, for each way an entry
// can encrypt and for both tunnels (pptp as pppd's pty; for L2TP xl2tpd hands pppd a pty as its
// device with "passive nodetach"). pppd checks its options before it opens the kernel driver; a
// private mount namespace gives it a /dev/ppp (a null device) for its dry run.
TEST(PppdOptionsTest, RealPppdAcceptsTheFilesWeWrite) {
  const char* pppdProgram = "/usr/sbin/pppd";
  if (::access(pppdProgram, X_OK) != 0) GTEST_SKIP() << "pppd is not installed";
  TARVO_REQUIRE_NETNS();
  struct Case {
    bool allTraffic;
    int strategy;
    int encryption;
    std::vector<std::string> shown;  // options pppd lists as in effect
  };
  const Case cases[] = {
      {true,
       kVpnPptpFirst,
       kEncryptOptional,
       {"replacedefaultroute", "require-mppe-128", "nomppe-stateful"}},
      {false,
       kVpnPptpFirst,
       kEncryptOptional,
       {"nodefaultroute", "require-mppe-128", "nomppe-stateful"}},
      {false, kVpnPptpFirst, kEncryptRequire, {"require-mppe", "nomppe-stateful"}},
      {false, kVpnPptpFirst, kEncryptRequireMax, {"require-mppe-128", "nomppe-stateful"}},
      {false, kVpnPptpFirst, kEncryptNone, {"nomppe"}},
      {false, kVpnL2tpOnly, kEncryptOptional, {"nodefaultroute"}},
      {true, kVpnL2tpOnly, kEncryptRequireMax, {"require-mppe-128", "nomppe-stateful"}},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    bool l2tp = DialsL2tp(c.strategy);
    std::string what = std::string(l2tp ? "L2TP" : "PPTP") + ", encryption type " +
                       std::to_string(c.encryption) + (c.allTraffic ? ", all traffic" : "");
    EntryProperties entry = ConnectEntry(c.allTraffic);
    entry.VpnStrategy = c.strategy;
    entry.EncryptionType = c.encryption;
    testing::WriteFile(dir / "entry", pppd::EntryFileText("1", entry));
    testing::WriteFile(dir / "secrets",
                       pppd::SecretsFileText("TARVOPREF3\\player", "pa ss\"wo\\rd#1"));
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
    EXPECT_NE(output.find("pppd options in effect"), std::string::npos) << what << "\n" << output;
    EXPECT_EQ(output.find("unrecognized option"), std::string::npos) << what << "\n" << output;
    if (!l2tp) {
      EXPECT_NE(output.find("pty /usr/sbin/pptp 203.0.113.7 --nolaunchpppd"), std::string::npos)
          << what << "\n"
          << output;
    }
    EXPECT_NE(output.find("ifname ppp7"), std::string::npos) << what;
    for (const std::string& option : c.shown)
      EXPECT_NE(output.find("\n" + option + "\t"), std::string::npos)
          << what << ": " << option << "\n"
          << output;
    EXPECT_EQ(output.find("pa ss"), std::string::npos) << "pppd shows the password: " << output;
  }
}

}  // namespace
}  // namespace tarvo
