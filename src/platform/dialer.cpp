#include "platform/dialer.h"

namespace tarvo {

void EntryProperties::PPPDefault() {
  *this = EntryProperties{};
  bProtocolIp = true;
  bHeaderCompression = true;
  bRemoteDefaultGateway = true;
}

void SetSecurityAndProtocol(EntryProperties& entry, bool allTraffic) {
  entry.bRequireDataEncryption = true;
  entry.EncryptionType = kEncryptOptional;
  entry.bPromoteAlternates = false;
  entry.bHeaderCompression = true;
  entry.bRequirePAP = true;
  entry.bRequireEncryptedPassword = true;
  entry.bRequireCHAP = true;
  entry.bRequireMsCHAP = true;
  entry.bRequireMsCHAP2 = true;
  if (!allTraffic) entry.bRemoteDefaultGateway = false;
  entry.bSoftwareCompression = true;
  entry.bCustom = true;
  entry.PType = kTypeVpn;
}

namespace {

bool ValidSlot(int slot) {
  return slot >= 0 && slot < Dialer::kPerfSlots;
}

}  // namespace

int Dialer::ConnectState() {
  return RefreshState(current_).value_or(kRasNoState);
}

int Dialer::CurrentStatusEx(RasHandle ConnHandle, int) {
  current_ = ConnHandle;
  return RefreshState(ConnHandle) ? kRasSuccess : kRasNoState;
}

std::string Dialer::GetMessText() {
  return RasStateText(ConnectState());
}

void Dialer::SetPerfRasConn(int slot, RasHandle handle) {
  if (ValidSlot(slot)) fPerfRasConn_[slot] = handle;
}

RasHandle Dialer::PerfRasConn(int slot) const {
  return ValidSlot(slot) ? fPerfRasConn_[slot] : 0;
}
uint32_t Dialer::PerfXmitCur(int slot) const {
  return ValidSlot(slot) ? fPerfXmitCur_[slot] : 0;
}
uint32_t Dialer::PerfRecvCur(int slot) const {
  return ValidSlot(slot) ? fPerfRecvCur_[slot] : 0;
}

int Dialer::GetPerfStats() {
  uint64_t sent = 0, received = 0;
  bool up = fPerfRasConn_[1] != 0 && ReadTraffic(fPerfRasConn_[1], sent, received);
  fPerfXmitCur_[0] = up ? Counter32(sent) : 0;
  fPerfRecvCur_[0] = up ? Counter32(received) : 0;
  return up ? kRasSuccess : kRasNoState;
}

void Dialer::ResetPerfStats() {
  fPerfRasConn_.fill(0);
  fPerfXmitCur_.fill(0);
  fPerfRecvCur_.fill(0);
}

std::string RasStateText(int state) {
  switch (state) {
    case kRasOpenPort:
      return "Opening the port...";
    case kRasConnectDevice:
      return "Connecting to the server...";
    case kRasAuthenticate:
      return "Verifying user name and password...";
    case kRasConnected:
      return "Connected/Online";
    case kRasDisconnected:
      return "Disconnected";
    case kRasNoState:
      return "No connection";
    default:
      break;
  }
  if (IsDialError(state)) return RasErrorText(state);
  return "Connection state " + std::to_string(state);
}

std::string RasErrorText(int error) {
  switch (error) {
    case kRasSuccess:
      return "Success";
    case kErrorInvalidParameter:
      return "A property of the entry has a value that cannot be used.";
    case kErrorInvalidName:
      return "The entry name is not valid.";
    case kErrorAlreadyExists:
      return "An entry of that name exists already.";
    case kRasNoState:
      return "There is no connection of that handle.";
    case kErrorPortDisconnected:
      return "The link was closed before the connection was made.";
    case kErrorCannotOpenPhonebook:
      return "The phone book cannot be opened.";
    case kErrorCannotFindPhonebookEntry:
      return "The phone-book entry cannot be found.";
    case kErrorUserDisconnection:
      return "The dial was stopped on this computer.";
    case kErrorPortNotAvailable:
      return "The dial-up programs of this computer cannot be used or are not installed.";
    case kErrorAuthenticationFailure:
      return "The server refused the user name or password.";
    case kErrorNoProtocols:
      return "No network protocol could be set up over the link.";
    case kErrorProjectionNotComplete:
      return "The link has no network address yet.";
    case kErrorLoopbackDetected:
      return "The link is looped back to this computer.";
    case kErrorDialAlreadyInProgress:
      return "This entry is being dialled already.";
    case kErrorVpnServerUnreachable:
      return "The VPN server did not answer.";
    case kErrorServerNameNotResolved:
      return "The server's host name could not be resolved.";
    case kErrorServerNotAuthenticated:
      return "The server did not authenticate itself.";
    case kErrorStoredCredentialsMissing:
      return "The user name and password stored for this entry are missing.";
    case kErrorRuntimeFolderTooLong:
      return "The folder of the dial-up programs' files has too long a name.";
    default:
      return "Dial-up error " + std::to_string(error);
  }
}

}  // namespace tarvo
