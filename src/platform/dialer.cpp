/*
 * Builds the client's standard link profile and maps each DialError to a short English text. The
 * base Dialer's DescribeFailure returns that same text, so a backend that does not override it
 * reports failures in these words.
 */
#include "platform/dialer.h"

namespace tarvo {

LinkProfile ClientLinkProfile(std::string server, TunnelProtocol protocol, bool allTraffic) {
  LinkProfile profile;
  profile.server = std::move(server);
  profile.protocol = protocol;
  // defaultRoute follows allTraffic here, overriding LinkProfile's default of true.
  profile.defaultRoute = allTraffic;
  profile.encryption = LinkEncryption::Optional;
  // All four authentication methods stay on, so PPP can agree on whichever one the server uses.
  // Optional encryption asks for MPPE when the server offers it.
  profile.pap = profile.chap = profile.mschap = profile.mschapV2 = true;
  profile.headerCompression = true;
  // Data compression is switched on here, although LinkProfile leaves it off by default.
  profile.dataCompression = true;
  return profile;
}

std::string Dialer::DescribeFailure(DialError error) const {
  return DescribeDialError(error);
}

// The switch names every enumerator. Other breaks out to the generic text, and so does a value
// outside the enumeration, so every input gets a text.
std::string DescribeDialError(DialError error) {
  switch (error) {
    case DialError::None:
      return "Success";
    case DialError::InvalidProfile:
      return "A property of the entry has a value that cannot be used.";
    case DialError::InvalidName:
      return "The entry name is not valid.";
    case DialError::ProfileExists:
      return "An entry of that name exists already.";
    case DialError::NoSuchLink:
      return "There is no connection of that handle.";
    case DialError::LinkClosed:
      return "The link was closed before the connection was made.";
    case DialError::CannotWriteProfile:
      return "The phone book cannot be opened.";
    case DialError::NoSuchProfile:
      return "The phone-book entry cannot be found.";
    case DialError::HungUpHere:
      return "The dial was stopped on this computer.";
    case DialError::ProgramsUnavailable:
      return "The dial-up programs of this computer cannot be used or are not installed.";
    case DialError::AuthenticationRefused:
      return "The server refused the user name or password.";
    case DialError::NoProtocols:
      return "No network protocol could be set up over the link.";
    case DialError::NoAddressYet:
      return "The link has no network address yet.";
    case DialError::LoopbackDetected:
      return "The link is looped back to this computer.";
    case DialError::AlreadyDialling:
      return "This entry is being dialled already.";
    case DialError::ServerUnreachable:
      return "The VPN server did not answer.";
    case DialError::ServerNameNotResolved:
      return "The server's host name could not be resolved.";
    case DialError::ServerNotAuthenticated:
      return "The server did not authenticate itself.";
    case DialError::CredentialsMissing:
      return "The user name and password stored for this entry are missing.";
    case DialError::RuntimeFolderTooLong:
      return "The folder of the dial-up programs' files has too long a name.";
    case DialError::Other:
      break;
  }
  return "The dial-up layer reported a failure.";
}

}  // namespace tarvo
