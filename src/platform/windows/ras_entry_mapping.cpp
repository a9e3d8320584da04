/*
 * Pure conversions driven by constant tables, in three pairs: a link profile and the values of a
 * phone-book entry, a RAS connection state and a link phase, and a RAS error number and a
 * DialError. The kOptionsOfSwitches and kEncryptionTypes tables serve both directions. So a
 * profile written by RasEntryFlagsOf reads back through ProfileOfRasEntry with the same switches
 * and encryption. Every lookup is a linear scan of a small table.
 */
#include "platform/windows/ras_entry_mapping.h"

#include <windows.h>
// After windows.h.
#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "util/address_checks.h"

namespace tarvo {

namespace {

// The RASEO_ flags of each switch of a profile.
struct OptionOfSwitch {
  // Member pointer to one bool switch of LinkProfile, read and written through .* in both
  // directions.
  bool LinkProfile::*field;
  uint32_t option;
};
// A switch added here is both written and read back; the array's size must equal its number of
// entries.
constexpr std::array<OptionOfSwitch, 7> kOptionsOfSwitches{{
    {&LinkProfile::defaultRoute, RASEO_RemoteDefaultGateway},
    {&LinkProfile::pap, RASEO_RequirePAP},
    {&LinkProfile::chap, RASEO_RequireCHAP},
    {&LinkProfile::mschap, RASEO_RequireMsCHAP},
    {&LinkProfile::mschapV2, RASEO_RequireMsCHAP2},
    {&LinkProfile::headerCompression, RASEO_IpHeaderCompression},
    {&LinkProfile::dataCompression, RASEO_SwCompression},
}};

// Each LinkEncryption has one ET_ value, used to write the entry and to read it back.
constexpr std::array<std::pair<LinkEncryption, uint32_t>, 4> kEncryptionTypes{{
    {LinkEncryption::None, ET_None},
    {LinkEncryption::Optional, ET_Optional},
    {LinkEncryption::Required, ET_Require},
    {LinkEncryption::RequiredStrongest, ET_RequireMax},
}};

// Numbers that newer SDKs' raserror.h no longer name: "the link has no address yet" and "the
// authentication server did not answer in time".
constexpr uint32_t kErrorProjectionNotComplete = RASBASE + 130;
constexpr uint32_t kErrorAuthServerTimeout = 930;

// The one table of RAS error numbers the client tells apart.
constexpr std::array<std::pair<uint32_t, DialError>, 27> kDialErrors{{
    {ERROR_INVALID_PARAMETER, DialError::InvalidProfile},
    {ERROR_INVALID_NAME, DialError::InvalidName},
    {ERROR_ALREADY_EXISTS, DialError::ProfileExists},
    {ERROR_INVALID_HANDLE, DialError::NoSuchLink},
    {ERROR_PORT_DISCONNECTED, DialError::LinkClosed},
    {ERROR_DISCONNECTION, DialError::LinkClosed},
    {ERROR_CANNOT_OPEN_PHONEBOOK, DialError::CannotWriteProfile},
    {ERROR_CANNOT_LOAD_PHONEBOOK, DialError::CannotWriteProfile},
    {ERROR_CANNOT_WRITE_PHONEBOOK, DialError::CannotWriteProfile},
    {ERROR_ACCESS_DENIED, DialError::CannotWriteProfile},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, DialError::NoSuchProfile},
    {ERROR_USER_DISCONNECTION, DialError::HungUpHere},
    {ERROR_PORT_NOT_AVAILABLE, DialError::ProgramsUnavailable},
    {ERROR_DEVICE_DOES_NOT_EXIST, DialError::ProgramsUnavailable},
    {ERROR_SERVICE_DISABLED, DialError::ProgramsUnavailable},
    {ERROR_AUTHENTICATION_FAILURE, DialError::AuthenticationRefused},
    {ERROR_NO_DIALIN_PERMISSION, DialError::AuthenticationRefused},
    {ERROR_PPP_NO_PROTOCOLS_CONFIGURED, DialError::NoProtocols},
    {kErrorProjectionNotComplete, DialError::NoAddressYet},
    {ERROR_PPP_LOOPBACK_DETECTED, DialError::LoopbackDetected},
    {ERROR_DIAL_ALREADY_IN_PROGRESS, DialError::AlreadyDialling},
    {ERROR_AUTOMATIC_VPN_FAILED, DialError::ServerUnreachable},
    {ERROR_VPN_TIMEOUT, DialError::ServerUnreachable},
    {ERROR_NO_ANSWER, DialError::ServerUnreachable},
    {ERROR_REQUEST_TIMEOUT, DialError::ServerUnreachable},
    {ERROR_DNSNAME_NOT_RESOLVABLE, DialError::ServerNameNotResolved},
    {kErrorAuthServerTimeout, DialError::ServerNotAuthenticated},
}};

// Case-insensitive substring test. toupper gets unsigned char values, so bytes above 0x7F are
// valid input. An empty part is found in any non-empty text.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) ==
                  std::toupper(static_cast<unsigned char>(b));
         }) != text.end();
}

}  // namespace

RasEntryFlags RasEntryFlagsOf(const LinkProfile& profile) {
  RasEntryFlags flags;
  for (const OptionOfSwitch& entry : kOptionsOfSwitches)
    if (profile.*entry.field) flags.options |= entry.option;
  // RequireDataEncryption goes with both required levels only; Required gives that flag plus
  // ET_Require, Optional gives only ET_Optional.
  if (profile.encryption == LinkEncryption::Required ||
      profile.encryption == LinkEncryption::RequiredStrongest)
    flags.options |= RASEO_RequireDataEncryption;
  // options2 is always just DontNegotiateMultilink; nothing in the profile changes it.
  flags.options2 = RASEO2_DontNegotiateMultilink;
  for (const auto& [encryption, type] : kEncryptionTypes)
    if (encryption == profile.encryption) flags.encryptionType = type;
  // Any protocol other than L2TP dials PPTP first.
  flags.vpnStrategy = profile.protocol == TunnelProtocol::L2tp ? VS_L2tpOnly : VS_PptpFirst;
  return flags;
}

LinkProfile ProfileOfRasEntry(const RasEntryFlags& flags, std::string server) {
  LinkProfile profile;
  profile.server = std::move(server);
  // VS_L2tpFirst also reads as L2TP, though RasEntryFlagsOf writes only VS_L2tpOnly for it.
  profile.protocol = flags.vpnStrategy == VS_L2tpOnly || flags.vpnStrategy == VS_L2tpFirst
                         ? TunnelProtocol::L2tp
                         : TunnelProtocol::Pptp;
  for (const OptionOfSwitch& entry : kOptionsOfSwitches)
    profile.*entry.field = (flags.options & entry.option) != 0;
  // Stays None when the entry's type is not in the table.
  profile.encryption = LinkEncryption::None;
  for (const auto& [encryption, type] : kEncryptionTypes)
    if (type == flags.encryptionType) profile.encryption = encryption;
  return profile;
}

std::optional<std::string> ChooseVpnDevice(const std::vector<std::string>& vpnDevices,
                                           TunnelProtocol protocol) {
  // A device whose name holds "l2tp" in any case matches an L2TP profile. When no name holds the
  // word, the first device listed is used.
  const std::string_view wanted = protocol == TunnelProtocol::L2tp ? "L2TP" : "PPTP";
  for (const std::string& device : vpnDevices)
    if (ContainsIgnoringCase(device, wanted)) return device;
  if (vpnDevices.empty()) return std::nullopt;
  return vpnDevices.front();
}

DialError DialErrorOfRasError(uint32_t error) {
  // Zero is checked first; a number absent from the table becomes DialError::Other.
  if (error == 0) return DialError::None;
  for (const auto& [number, failure] : kDialErrors)
    if (number == error) return failure;
  return DialError::Other;
}

LinkState LinkStateOfRas(uint32_t rasState, uint32_t error, bool wasUp) {
  // A nonzero error wins over the state: even RASCS_Connected with an error reads Failed.
  if (error != 0) return {LinkPhase::Failed, DialErrorOfRasError(error)};
  switch (rasState) {
    case RASCS_OpenPort:
    case RASCS_PortOpened:
      return {LinkPhase::Preparing};
    case RASCS_ConnectDevice:
    case RASCS_DeviceConnected:
    case RASCS_AllDevicesConnected:
      return {LinkPhase::Reaching};
    case RASCS_Connected:
      return {LinkPhase::Up};
    case RASCS_Disconnected:
      if (wasUp) return {LinkPhase::Ended};
      return {LinkPhase::Failed, DialError::LinkClosed};
    default:
      // Logging in, negotiating, projecting, and the paused states (never asked for).
      return {LinkPhase::Authenticating};
  }
}

}  // namespace tarvo
