/*
 * Checks text that comes from outside before a dial-up backend uses it. Profile names must be
 * short runs of decimal digits, and credentials must be short enough and free of control
 * characters. CheckLinkProfile joins the server, protocol, encryption and credential checks into
 * one DialError.
 */
#include "platform/link_profile_checks.h"

namespace tarvo {

namespace {

constexpr std::size_t kMaxProfileNameDigits = 32;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  // Empty text is refused, so a profile name needs at least one digit.
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsKnownProtocol(TunnelProtocol protocol) {
  return protocol == TunnelProtocol::Pptp || protocol == TunnelProtocol::L2tp;
}

bool IsKnownEncryption(LinkEncryption encryption) {
  switch (encryption) {
    case LinkEncryption::None:
    case LinkEncryption::Optional:
    case LinkEncryption::Required:
    case LinkEncryption::RequiredStrongest:
      return true;
  }
  // Reached only when the enum holds a value outside the four cases listed.
  return false;
}

}  // namespace

bool IsProfileName(std::string_view name) {
  // Both tests must pass: a run of 33 digits fails the size test, and "12a" fails the digit test.
  return AllDigits(name) && name.size() <= kMaxProfileNameDigits;
}

bool IsPlainText(std::string_view text, std::size_t maxBytes) {
  if (text.size() > maxBytes) return false;
  // Bytes are read as unsigned, so bytes above 0x7f (such as UTF-8 sequences) pass. Only bytes
  // below 0x20 and DEL are refused, so a tab (0x09) fails.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool AreUsableCredentials(const std::string& userName, const std::string& password) {
  return IsPlainText(userName, kMaxCredentialBytes) && IsPlainText(password, kMaxCredentialBytes);
}

DialError CheckLinkProfile(const LinkProfile& profile) {
  if (!IsDottedIpv4(profile.server) && !IsHostName(profile.server))
    return DialError::InvalidProfile;
  if (!IsKnownProtocol(profile.protocol) || !IsKnownEncryption(profile.encryption))
    return DialError::InvalidProfile;
  if (!AreUsableCredentials(profile.userName, profile.password)) return DialError::InvalidProfile;
  return DialError::None;
}

}  // namespace tarvo
