// The RAS dialer's tables: profiles as phone-book flags and back, RAS states and error numbers as
// link phases and failures, the VPN device of a protocol, and the names and texts it refuses.
// (The dial itself needs RAS, which Wine does not implement.)
#include "platform/windows/ras_entry_mapping.h"
#include "platform/link_profile_checks.h"

#include <windows.h>
// After windows.h.
#include <ras.h>
#include <raserror.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tarvo {
namespace {

// Sets only the server and protocol; every other field keeps the LinkProfile defaults, which the
// expected flags below depend on.
LinkProfile Profile(TunnelProtocol protocol) {
  LinkProfile profile;
  profile.server = "vpn.example.net";
  profile.protocol = protocol;
  return profile;
}

TEST(RasEntryMappingTest, AProfileBecomesItsFlagsAndComesBackWhole) {
  LinkProfile client = Profile(TunnelProtocol::Pptp);
  client.encryption = LinkEncryption::Optional;
  client.dataCompression = true;
  // Only the encryption and data compression were set here, so the gateway, all four
  // authentications and header compression in the expected options come from the profile's
  // defaults.
  RasEntryFlags flags = RasEntryFlagsOf(client);
  EXPECT_EQ(flags.vpnStrategy, static_cast<uint32_t>(VS_PptpFirst));
  EXPECT_EQ(flags.encryptionType, static_cast<uint32_t>(ET_Optional));
  EXPECT_EQ(flags.options,
            static_cast<uint32_t>(RASEO_RemoteDefaultGateway | RASEO_RequirePAP |
                                  RASEO_RequireCHAP | RASEO_RequireMsCHAP | RASEO_RequireMsCHAP2 |
                                  RASEO_IpHeaderCompression | RASEO_SwCompression));
  // Never a preview window, never Windows' own redial, no multilink, no pre-shared key.
  EXPECT_EQ(flags.options2, static_cast<uint32_t>(RASEO2_DontNegotiateMultilink));

  // Every switch and value on its own, both ways.
  std::vector<LinkProfile> profiles;
  // Each encryption level on an L2TP profile must come back unchanged through RasEntryFlagsOf and
  // then ProfileOfRasEntry.
  for (LinkEncryption encryption : {LinkEncryption::None, LinkEncryption::Optional,
                                    LinkEncryption::Required, LinkEncryption::RequiredStrongest}) {
    LinkProfile profile = Profile(TunnelProtocol::L2tp);
    profile.encryption = encryption;
    profiles.push_back(profile);
  }
  // A member pointer flips one switch at a time from its default, so any field that the mapping
  // drops or swaps breaks the equality.
  for (bool LinkProfile::*field :
       {&LinkProfile::defaultRoute, &LinkProfile::pap, &LinkProfile::chap, &LinkProfile::mschap,
        &LinkProfile::mschapV2, &LinkProfile::headerCompression, &LinkProfile::dataCompression}) {
    LinkProfile profile = Profile(TunnelProtocol::Pptp);
    profile.*field = !(profile.*field);
    profiles.push_back(profile);
  }
  for (const LinkProfile& profile : profiles)
    EXPECT_EQ(ProfileOfRasEntry(RasEntryFlagsOf(profile), profile.server), profile);
}

TEST(RasEntryMappingTest, EncryptionRequiredAsksForDataEncryptionAndL2tpDialsL2tpOnly) {
  LinkProfile profile = Profile(TunnelProtocol::L2tp);
  profile.defaultRoute = false;
  // Only Required and RequiredStrongest add RASEO_RequireDataEncryption; None and Optional leave
  // it off.
  for (auto [encryption, type, required] :
       {std::tuple{LinkEncryption::None, ET_None, false},
        std::tuple{LinkEncryption::Optional, ET_Optional, false},
        std::tuple{LinkEncryption::Required, ET_Require, true},
        std::tuple{LinkEncryption::RequiredStrongest, ET_RequireMax, true}}) {
    profile.encryption = encryption;
    RasEntryFlags flags = RasEntryFlagsOf(profile);
    EXPECT_EQ(flags.encryptionType, static_cast<uint32_t>(type));
    EXPECT_EQ((flags.options & RASEO_RequireDataEncryption) != 0, required) << type;
    // With defaultRoute false the remote-gateway bit stays clear, and L2TP always maps to the
    // L2TP-only strategy, never L2TP-first.
    EXPECT_EQ(flags.options & RASEO_RemoteDefaultGateway, 0u);
    EXPECT_EQ(flags.vpnStrategy, static_cast<uint32_t>(VS_L2tpOnly));
  }
}

TEST(RasEntryMappingTest, AnEntryWrittenElsewhereReadsAsTheNearestProfile) {
  // Any L2TP strategy is L2TP, any other PPTP; an unknown encryption type is none.
  EXPECT_EQ(ProfileOfRasEntry({0, 0, ET_None, VS_L2tpFirst}, "1.2.3.4").protocol,
            TunnelProtocol::L2tp);
  // The third value is the encryption type and the fourth the strategy; VS_Default and VS_PptpOnly
  // both read as PPTP.
  EXPECT_EQ(ProfileOfRasEntry({0, 0, ET_None, VS_Default}, "1.2.3.4").protocol,
            TunnelProtocol::Pptp);
  EXPECT_EQ(ProfileOfRasEntry({0, 0, ET_None, VS_PptpOnly}, "1.2.3.4").protocol,
            TunnelProtocol::Pptp);
  // 77 is no ET_ value, so it reads as None, and options of 0 leave pap, chap, mschap, mschapV2
  // and defaultRoute all false.
  LinkProfile read = ProfileOfRasEntry({0, 0, 77, VS_PptpFirst}, "1.2.3.4");
  EXPECT_EQ(read.encryption, LinkEncryption::None);
  EXPECT_FALSE(read.pap || read.chap || read.mschap || read.mschapV2 || read.defaultRoute);
  EXPECT_EQ(read.server, "1.2.3.4");
}

TEST(RasEntryMappingTest, RasStatesAreLinkPhases) {
  // A case holds a RAS state, the error reported with it, whether the link had been up, and the
  // LinkState expected.
  struct Case {
    uint32_t state, error;
    bool wasUp;
    LinkState expected;
  };
  const Case cases[] = {
      {RASCS_OpenPort, 0, false, {LinkPhase::Preparing}},
      {RASCS_PortOpened, 0, false, {LinkPhase::Preparing}},
      {RASCS_ConnectDevice, 0, false, {LinkPhase::Reaching}},
      {RASCS_AllDevicesConnected, 0, false, {LinkPhase::Reaching}},
      {RASCS_Authenticate, 0, false, {LinkPhase::Authenticating}},
      {RASCS_AuthProject, 0, false, {LinkPhase::Authenticating}},
      {RASCS_Projected, 0, false, {LinkPhase::Authenticating}},
      {RASCS_Connected, 0, false, {LinkPhase::Up}},
      {RASCS_Disconnected, 0, true, {LinkPhase::Ended}},
      // Closed before it was ever up: a failure, not an end.
      {RASCS_Disconnected, 0, false, {LinkPhase::Failed, DialError::LinkClosed}},
      // The error beside a state decides, whatever the state.
      {RASCS_Authenticate,
       ERROR_AUTHENTICATION_FAILURE,
       false,
       {LinkPhase::Failed, DialError::AuthenticationRefused}},
      {RASCS_Disconnected,
       ERROR_VPN_TIMEOUT,
       true,
       {LinkPhase::Failed, DialError::ServerUnreachable}},
      {RASCS_ConnectDevice, 12345, false, {LinkPhase::Failed, DialError::Other}},
  };
  // With a nonzero error the result is always Failed; a number the mapping does not know, such as
  // 12345, still fails, as DialError::Other.
  for (const Case& c : cases)
    EXPECT_EQ(LinkStateOfRas(c.state, c.error, c.wasUp), c.expected)
        << "state " << c.state << " error " << c.error;
}

TEST(RasEntryMappingTest, RasErrorNumbersAreTypedFailures) {
  // Some failures take several numbers: two go to LinkClosed, two to CannotWriteProfile and two to
  // ServerUnreachable. Numbers not in the mapping, here 629 and 20001, become Other.
  const std::pair<uint32_t, DialError> cases[] = {
      {0, DialError::None},
      {87, DialError::InvalidProfile},
      {123, DialError::InvalidName},
      {183, DialError::ProfileExists},
      {6, DialError::NoSuchLink},
      {619, DialError::LinkClosed},
      {628, DialError::LinkClosed},
      {621, DialError::CannotWriteProfile},
      {624, DialError::CannotWriteProfile},
      {623, DialError::NoSuchProfile},
      {631, DialError::HungUpHere},
      {633, DialError::ProgramsUnavailable},
      {691, DialError::AuthenticationRefused},
      {720, DialError::NoProtocols},
      {730, DialError::NoAddressYet},
      {737, DialError::LoopbackDetected},
      {756, DialError::AlreadyDialling},
      {800, DialError::ServerUnreachable},
      {809, DialError::ServerUnreachable},
      {868, DialError::ServerNameNotResolved},
      {930, DialError::ServerNotAuthenticated},
      {629, DialError::Other},
      {20001, DialError::Other},
  };
  for (auto [number, failure] : cases) EXPECT_EQ(DialErrorOfRasError(number), failure) << number;
}

TEST(RasEntryMappingTest, TrafficPast4GiBKeepsCounting) {
  // Turns successive 32-bit counter readings into a 64-bit total. A reading lower than the last
  // one counts as one wrap past 2^32. Traced: 4000000000 then 5 gives 2^32 + 5; 0xFFFFFFFF grows
  // without a wrap; 1 after it wraps again, to 2·2^32 + 1.
  WrappingByteCount count;
  EXPECT_EQ(count.Read(0), 0u);
  EXPECT_EQ(count.Read(4000000000u), 4000000000u);
  EXPECT_EQ(count.Read(4000000000u), 4000000000u);  // no traffic is no wrap
  EXPECT_EQ(count.Read(5), (uint64_t{1} << 32) + 5);
  EXPECT_EQ(count.Read(0xFFFFFFFFu), (uint64_t{1} << 32) + 0xFFFFFFFFu);
  EXPECT_EQ(count.Read(1), (uint64_t{2} << 32) + 1);
}

TEST(RasEntryMappingTest, TheVpnDeviceOfAProtocol) {
  const std::vector<std::string> devices{"WAN Miniport (SSTP)", "WAN Miniport (L2TP)",
                                         "WAN Miniport (PPTP)"};
  // The device is picked by the protocol named in its name, whatever its place in the list.
  EXPECT_EQ(ChooseVpnDevice(devices, TunnelProtocol::Pptp), "WAN Miniport (PPTP)");
  EXPECT_EQ(ChooseVpnDevice(devices, TunnelProtocol::L2tp), "WAN Miniport (L2TP)");
  // The match ignores letter case.
  EXPECT_EQ(ChooseVpnDevice({"wan miniport (l2tp)"}, TunnelProtocol::L2tp), "wan miniport (l2tp)");
  // When no device names the protocol, a listed one is still returned; only an empty list gives
  // nullopt.
  EXPECT_EQ(ChooseVpnDevice({"WAN Miniport (SSTP)"}, TunnelProtocol::Pptp), "WAN Miniport (SSTP)");
  EXPECT_EQ(ChooseVpnDevice({}, TunnelProtocol::Pptp), std::nullopt);
}

TEST(RasEntryMappingTest, NamesAndProfileValuesAreChecked) {
  // Only digits are accepted, at most 32 of them: no sign, space, path step or newline.
  EXPECT_TRUE(IsProfileName("1734567890123"));
  EXPECT_TRUE(IsProfileName(std::string(32, '9')));
  for (const char* name : {"", "12a", "-1", "1 2", "..\\1", "1\n"})
    EXPECT_FALSE(IsProfileName(name)) << name;
  EXPECT_FALSE(IsProfileName(std::string(33, '1')));

  LinkProfile profile = Profile(TunnelProtocol::Pptp);
  profile.userName = "gamer";
  profile.password = "s3cret pass";
  // Both a host name and a dotted address pass as the server.
  EXPECT_EQ(CheckLinkProfile(profile), DialError::None);
  profile.server = "203.0.113.7";
  EXPECT_EQ(CheckLinkProfile(profile), DialError::None);
  for (const char* server : {"", "vpn example", "1.2.3.4;calc", "-x"}) {
    profile.server = server;
    EXPECT_EQ(CheckLinkProfile(profile), DialError::InvalidProfile) << server;
  }
  profile.server = "1.2.3.4";
  profile.userName = "a\nb";
  // A newline is refused in the user name as well as the password.
  EXPECT_EQ(CheckLinkProfile(profile), DialError::InvalidProfile);
  profile.userName = "gamer";
  profile.password = std::string(256, 'p');
  // The password may hold up to 255 characters; 256 is refused.
  EXPECT_EQ(CheckLinkProfile(profile), DialError::InvalidProfile);
  profile.password = std::string(255, 'p');
  EXPECT_EQ(CheckLinkProfile(profile), DialError::None);
}

}  // namespace
}  // namespace tarvo
