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
  for (const auto& c : {Case{true,
                             {"noauth", "refuse-eap", "defaultroute", "replacedefaultroute"},
                             {"nodefaultroute", "refuse-pap", "refuse-chap", "refuse-mschap",
                              "refuse-mschap-v2", "nomppe", "require-mppe", "novj", "nobsdcomp"}},
                        Case{false, {"nodefaultroute"}, {"defaultroute"}}}) {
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
       {"require-mppe"},
       {"nomppe"}},
      {"strongest encryption",
       [](EntryProperties& e) { e.EncryptionType = kEncryptRequireMax; },
       {"require-mppe-128"},
       {"nomppe"}},
      {"no encryption",
       [](EntryProperties& e) { e.EncryptionType = kEncryptNone; },
       {"nomppe"},
       {}},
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

// The real pppd reads the files we write and accepts every option in them. It needs /dev/ppp,
// which a private mount namespace provides (as a null device) for its dry run.
TEST(PppdOptionsTest, RealPppdAcceptsTheFilesWeWrite) {
  const char* pppdProgram = "/usr/sbin/pppd";
  if (::access(pppdProgram, X_OK) != 0) GTEST_SKIP() << "pppd is not installed";
  TARVO_REQUIRE_NETNS();
  testing::TempDir dir;
  for (bool allTraffic : {true, false}) {
    testing::WriteFile(dir / "entry", pppd::EntryFileText("1", ConnectEntry(allTraffic)));
    testing::WriteFile(dir / "secrets",
                       pppd::SecretsFileText("TARVOPREF3\\player", "pa ss\"wo\\rd#1"));
    pppd::DialOptions dial{dir / "entry",    dir / "secrets", "ppp7", 7,
                           "/usr/sbin/pptp", "203.0.113.7",   "1"};
    testing::WriteFile(dir / "dial", pppd::DialFileText(dial).value_or(""));
    std::string output = testing::Sh(
        "unshare -m -n sh -c 'mount --make-rprivate / && mount -t tmpfs none /dev && "
        "mknod /dev/null c 1 3 && chmod 666 /dev/null && mknod /dev/ppp c 1 3 && " +
        std::string(pppdProgram) + " file " + (dir / "dial").native() + " dryrun' 2>&1");
    EXPECT_NE(output.find("pty /usr/sbin/pptp 203.0.113.7 --nolaunchpppd"), std::string::npos)
        << output;
    EXPECT_NE(output.find("ifname ppp7"), std::string::npos);
    EXPECT_NE(output.find(allTraffic ? "replacedefaultroute" : "nodefaultroute"),
              std::string::npos);
    EXPECT_EQ(output.find("pa ss"), std::string::npos) << "pppd shows the password: " << output;
  }
}

}  // namespace
}  // namespace tarvo
