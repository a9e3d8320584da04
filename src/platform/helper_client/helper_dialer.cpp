#include "platform/helper_client/helper_dialer.h"

#include <iostream>

#include "platform/dial_entry_checks.h"

namespace tarvo {
namespace {

// The error number a refused dial shows: the helper's reason goes to the log.
int DialRefusal(const HelperCallError& error) {
  std::cerr << "tarvo: the helper did not dial: " << error.what() << "\n";
  return error.InvalidArgument() ? kErrorInvalidParameter : kErrorPortNotAvailable;
}

}  // namespace

HelperDialer::HelperDialer(HelperConnection& helper, Scheduler* scheduler)
    : helper_(helper), lookups_(scheduler) {}

HelperDialer::~HelperDialer() = default;

int HelperDialer::PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) {
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  if (int error = CheckEntryProperties(entry)) return error;
  Entry& stored = entries_[entryName];
  // The credentials stay as PutDialProps stored them.
  EntryProperties properties = entry;
  properties.UserName = stored.properties.UserName;
  properties.Password = stored.properties.Password;
  stored.properties = properties;
  return kRasSuccess;
}

int HelperDialer::PutDialProps(const std::string& entryName, const EntryProperties& entry) {
  auto found = entries_.find(entryName);
  if (found == entries_.end()) return kErrorCannotFindPhonebookEntry;
  if (int error = CheckCredentials(entry.UserName, entry.Password)) return error;
  found->second.properties.UserName = entry.UserName;
  found->second.properties.Password = entry.Password;
  found->second.credentials = true;
  return kRasSuccess;
}

int HelperDialer::GetDialParams(const std::string& entryName, DialParams& params) {
  auto found = entries_.find(entryName);
  if (found == entries_.end()) return kErrorCannotFindPhonebookEntry;
  if (!found->second.credentials) return kErrorStoredCredentialsMissing;
  params.EntryName = entryName;
  params.UserName = found->second.properties.UserName;
  return kRasSuccess;
}

int HelperDialer::GetEntryProperties(const std::string& entryName, EntryProperties& entry) {
  auto found = entries_.find(entryName);
  if (found == entries_.end()) return kErrorCannotFindPhonebookEntry;
  entry = found->second.properties;
  entry.UserName.clear();
  entry.Password.clear();
  entry.PhoneCanonical = entry.LocalPhoneNumber;
  return kRasSuccess;
}

int HelperDialer::ValidateName(const std::string& entryName) {
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  return entries_.count(entryName) ? kErrorAlreadyExists : kRasSuccess;
}

int HelperDialer::DeletePhonebook(const std::string& entryName) {
  return entries_.erase(entryName) ? kRasSuccess : kErrorCannotFindPhonebookEntry;
}

int HelperDialer::ConnectEx(const DialParams& params, RasHandle& ConnHandle) {
  auto found = entries_.find(params.EntryName);
  if (found == entries_.end()) return kErrorCannotFindPhonebookEntry;
  if (!found->second.credentials) return kErrorStoredCredentialsMissing;
  const EntryProperties& entry = found->second.properties;
  try {
    const uint32_t handle =
        helper_.Connect(entry.LocalPhoneNumber, DialsL2tp(entry.VpnStrategy) ? "l2tp" : "pptp",
                        entry.UserName, entry.Password, entry.bRemoteDefaultGateway);
    ConnHandle = handle;
    links_[handle] = params.EntryName;
    FollowConnection(handle);
    return kRasSuccess;
  } catch (const HelperCallError& error) {
    return DialRefusal(error);
  }
}

std::optional<HelperLinkState> HelperDialer::Ask(RasHandle handle) {
  if (!links_.count(handle)) return std::nullopt;
  try {
    return helper_.LinkState(static_cast<uint32_t>(handle));
  } catch (const HelperCallError& error) {
    if (!error.NoSuchLink())
      std::cerr << "tarvo: the helper's link state: " << error.what() << "\n";
    return std::nullopt;
  }
}

std::optional<int> HelperDialer::RefreshState(RasHandle handle) {
  std::optional<HelperLinkState> link = Ask(handle);
  if (!link) return std::nullopt;
  return link->rasState;
}

std::string HelperDialer::StatusStr(int error) {
  return RasErrorText(error);
}

std::string HelperDialer::CredentialsLocation(const std::string&) {
  return "the memory of this process and of tarvo-helper";
}

std::string HelperDialer::LinkInterface(RasHandle handle) {
  std::optional<HelperLinkState> link = Ask(handle);
  return link && link->rasState == kRasConnected ? link->interfaceName : "";
}

int HelperDialer::GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) {
  std::optional<HelperLinkState> link = Ask(ConnHandle);
  if (!link) return kRasNoState;
  if (link->rasState != kRasConnected || link->clientAddress.empty())
    return kErrorProjectionNotComplete;
  info.ClientIP = link->clientAddress;
  info.ServerIP = link->serverAddress;
  return kRasSuccess;
}

int HelperDialer::DisconnectEx(RasHandle ConnHandle, int, int, bool) {
  // The helper hangs up and waits for the link to go; from here the handle is not known.
  auto found = links_.find(ConnHandle);
  if (found == links_.end()) return kRasSuccess;
  links_.erase(found);
  try {
    helper_.Disconnect(static_cast<uint32_t>(ConnHandle));
  } catch (const HelperCallError& error) {
    if (!error.NoSuchLink()) std::cerr << "tarvo: the helper's hang-up: " << error.what() << "\n";
  }
  return kRasSuccess;
}

int HelperDialer::GetConnection(ActiveConnection& connection) {
  connection = {};
  for (const auto& [handle, entryName] : links_) {
    std::optional<HelperLinkState> link = Ask(handle);
    if (!link || link->state == "ended" || link->state == "failed") continue;
    connection.CurConnName = entryName;
    connection.CurRasConn = handle;
    return kRasSuccess;
  }
  return kRasSuccess;
}

void HelperDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  lookups_.LookUp(server, std::move(done));
}

bool HelperDialer::ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) {
  std::optional<HelperLinkState> link = Ask(handle);
  if (!link || link->rasState != kRasConnected) return false;
  sent = link->bytesSent;
  received = link->bytesReceived;
  return true;
}

}  // namespace tarvo
