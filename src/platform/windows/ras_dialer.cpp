/*
 * Implements the RAS dialer. Profiles are saved, loaded and deleted as phone-book entries and
 * their dial parameters, with the flag and error conversions of ras_entry_mapping. Dial starts an
 * asynchronous RasDial and hands back its connection handle as the LinkId. State, Addresses and
 * Traffic each ask RAS about that handle and share links_, which remembers whether a link was ever
 * up and holds its wrapping byte counters. HangUp records the link in hangingUp_ while it runs, so
 * State reads it as unknown and FirstActiveLink skips it. HangUp erases both records when it ends.
 */
#include "platform/windows/ras_dialer.h"

// windows.h before the RAS headers.
#include <windows.h>
// The RAS headers.
#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <thread>
#include <vector>

#include "platform/link_profile_checks.h"
#include "platform/scheduler.h"
#include "platform/server_lookups.h"
#include "platform/windows/ras_entry_mapping.h"
#include "util/address_checks.h"
#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

// Pause between status checks while HangUp waits for RAS to forget a handle: a wait of 500 ms
// gives about ten checks.
constexpr auto kHangUpPoll = std::chrono::milliseconds(50);

// A LinkId is the handle's bits, so HandleOf(LinkOf(h)) is h again and LinkId 0 is the null
// handle, which the methods treat as no link.
HRASCONN HandleOf(LinkId link) {
  return reinterpret_cast<HRASCONN>(static_cast<uintptr_t>(link));
}
LinkId LinkOf(HRASCONN handle) {
  return static_cast<LinkId>(reinterpret_cast<uintptr_t>(handle));
}

// Copies `text` into a fixed WCHAR field; false when it does not fit.
template <std::size_t N>
bool CopyInto(WCHAR (&field)[N], const std::wstring& text) {
  // The field must also hold the terminating zero, so a 3-character text needs N of at least 4;
  // the copy of size()+1 takes that zero from c_str().
  if (text.size() >= N) return false;
  std::wmemcpy(field, text.c_str(), text.size() + 1);
  return true;
}

// The dial's progress is read by polling RasGetConnectStatus; the notifier only makes RasDial
// asynchronous.
VOID WINAPI IgnoreDialEvent(HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD) {}

// The names of the machine's VPN devices.
std::vector<std::string> VpnDevices() {
  // The first call passes no buffer and only learns the byte size needed; a size of 0 gives an
  // empty list.
  DWORD size = 0, count = 0;
  RasEnumDevicesW(nullptr, &size, &count);
  if (size == 0) return {};
  // One spare element rounds the byte size up to whole structures; only the first element's dwSize
  // is set, which is where RAS reads the structure version.
  std::vector<RASDEVINFOW> devices(size / sizeof(RASDEVINFOW) + 1);
  devices[0].dwSize = sizeof(RASDEVINFOW);
  size = static_cast<DWORD>(devices.size() * sizeof(RASDEVINFOW));
  if (RasEnumDevicesW(devices.data(), &size, &count) != ERROR_SUCCESS) return {};
  std::vector<std::string> names;
  // The loop is bounded by both count and the vector's length; device types are compared ignoring
  // case.
  for (DWORD i = 0; i < count && i < devices.size(); ++i)
    if (_wcsicmp(devices[i].szDeviceType, RASDT_Vpn) == 0)
      names.push_back(Utf8OfWide(devices[i].szDeviceName));
  return names;
}

}  // namespace

// An empty phone-book path stays empty and becomes a null path in PhoneBook(), which RAS takes as
// its default phone book.
RasDialer::RasDialer(Scheduler& scheduler, std::string phoneBook)
    : scheduler_(scheduler), phoneBook_(WideOfUtf8(phoneBook)), lookups_(&scheduler) {}

RasDialer::~RasDialer() = default;

const wchar_t* RasDialer::PhoneBook() const {
  return phoneBook_.empty() ? nullptr : phoneBook_.c_str();
}

// Name and profile are checked before any RAS call; the entry's properties are written first and
// its dial parameters second.
DialError RasDialer::SaveProfile(const std::string& name, const LinkProfile& profile) {
  if (!IsProfileName(name)) return DialError::InvalidName;
  if (CheckLinkProfile(profile) != DialError::None) return DialError::InvalidProfile;
  const std::wstring entryName = WideOfUtf8(name);

  RASENTRYW entry{};
  entry.dwSize = sizeof entry;
  // The flags come from RasEntryFlagsOf, so LoadProfile's ProfileOfRasEntry reads the same four
  // values back.
  const RasEntryFlags flags = RasEntryFlagsOf(profile);
  entry.dwfOptions = flags.options;
  entry.dwfOptions2 = flags.options2;
  entry.dwEncryptionType = flags.encryptionType;
  entry.dwVpnStrategy = flags.vpnStrategy;
  entry.dwType = RASET_Vpn;
  entry.dwfNetProtocols = RASNP_Ip;
  entry.dwFramingProtocol = RASFP_Ppp;
  // With no VPN device on the machine, nothing is written.
  std::optional<std::string> device = ChooseVpnDevice(VpnDevices(), profile.protocol);
  if (!device) return DialError::ProgramsUnavailable;
  // Any text too long for its fixed field refuses the profile before the phone book is touched.
  if (!CopyInto(entry.szLocalPhoneNumber, WideOfUtf8(profile.server)) ||
      !CopyInto(entry.szDeviceType, RASDT_Vpn) ||
      !CopyInto(entry.szDeviceName, WideOfUtf8(*device)))
    return DialError::InvalidProfile;
  DWORD error =
      RasSetEntryPropertiesW(PhoneBook(), entryName.c_str(), &entry, sizeof entry, nullptr, 0);
  if (error != ERROR_SUCCESS) return DialErrorOfRasError(error);

  RASDIALPARAMSW params{};
  params.dwSize = sizeof params;
  bool fits = CopyInto(params.szEntryName, entryName) &&
              CopyInto(params.szUserName, WideOfUtf8(profile.userName)) &&
              CopyInto(params.szPassword, WideOfUtf8(profile.password));
  // FALSE keeps the password in the stored parameters; the local copy of the password is wiped
  // whether or not the call ran.
  error = fits ? RasSetEntryDialParamsW(PhoneBook(), &params, FALSE) : ERROR_INVALID_PARAMETER;
  SecureZeroMemory(params.szPassword, sizeof params.szPassword);
  // DialErrorOfRasError maps ERROR_SUCCESS (0) to DialError::None.
  return DialErrorOfRasError(error);
}

// Returns nothing for a bad name or an unreadable entry. The user name is filled only when the
// dial parameters read back, and the password is never put into the profile.
std::optional<LinkProfile> RasDialer::LoadProfile(const std::string& name) {
  if (!IsProfileName(name)) return std::nullopt;
  const std::wstring entryName = WideOfUtf8(name);
  RASENTRYW entry{};
  entry.dwSize = sizeof entry;
  // size tells RAS the buffer's size; the call may change it.
  DWORD size = sizeof entry;
  if (RasGetEntryPropertiesW(PhoneBook(), entryName.c_str(), &entry, &size, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return std::nullopt;
  LinkProfile profile = ProfileOfRasEntry(
      {entry.dwfOptions, entry.dwfOptions2, entry.dwEncryptionType, entry.dwVpnStrategy},
      Utf8OfWide(entry.szLocalPhoneNumber));
  RASDIALPARAMSW params{};
  params.dwSize = sizeof params;
  CopyInto(params.szEntryName, entryName);
  BOOL hasPassword = FALSE;
  if (RasGetEntryDialParamsW(PhoneBook(), &params, &hasPassword) == ERROR_SUCCESS)
    profile.userName = Utf8OfWide(params.szUserName);
  SecureZeroMemory(params.szPassword, sizeof params.szPassword);
  return profile;
}

DialError RasDialer::DeleteProfile(const std::string& name) {
  if (!IsProfileName(name)) return DialError::InvalidName;
  // The entry's stored credentials go with it.
  return DialErrorOfRasError(RasDeleteEntryW(PhoneBook(), WideOfUtf8(name).c_str()));
}

// Text for messages only: the default phone book has no path to show.
std::string RasDialer::CredentialsLocation(const std::string& name) {
  const std::string book = phoneBook_.empty() ? "the default phone book" : Utf8OfWide(phoneBook_);
  return "the saved credentials of entry " + name + " in " + book;
}

DialError RasDialer::Dial(const std::string& profileName, LinkId& link) {
  // Zeroed first, so every failing return leaves the caller with no link.
  link = 0;
  if (!IsProfileName(profileName)) return DialError::InvalidName;
  RASDIALPARAMSW params{};
  params.dwSize = sizeof params;
  CopyInto(params.szEntryName, WideOfUtf8(profileName));
  BOOL hasPassword = FALSE;
  DWORD error = RasGetEntryDialParamsW(PhoneBook(), &params, &hasPassword);
  if (error != ERROR_SUCCESS) return DialErrorOfRasError(error);
  // RAS reports whether a password is stored; without one the dial is refused rather than started.
  if (!hasPassword) {
    SecureZeroMemory(params.szPassword, sizeof params.szPassword);
    return DialError::CredentialsMissing;
  }
  HRASCONN handle = nullptr;
  // A notifier of type 1 makes RasDialW return at once with the handle; progress is then read
  // through State.
  error = RasDialW(nullptr, PhoneBook(), &params, 1, reinterpret_cast<LPVOID>(&IgnoreDialEvent),
                   &handle);
  SecureZeroMemory(params.szPassword, sizeof params.szPassword);
  if (error != ERROR_SUCCESS) {
    if (handle) RasHangUpW(handle);  // a failed start still holds its connection
    return DialErrorOfRasError(error);
  }
  link = LinkOf(handle);
  // A fresh record: not yet up, both counters at zero.
  links_[link] = {};
  return DialError::None;
}

LinkState RasDialer::State(LinkId link) {
  // Link 0 and links being hung up read as Unknown without asking RAS.
  if (link == 0 || hangingUp_.count(link)) return {LinkPhase::Unknown};
  RASCONNSTATUSW status{};
  status.dwSize = sizeof status;
  const DWORD error = RasGetConnectStatusW(HandleOf(link), &status);
  auto known = links_.find(link);
  if (error == ERROR_INVALID_HANDLE) {
    // Gone: a link of this dialer ended or closed; any other handle was never known.
    if (known == links_.end()) return {LinkPhase::Unknown};
    return known->second.wasUp ? LinkState{LinkPhase::Ended}
                               : LinkState{LinkPhase::Failed, DialError::LinkClosed};
  }
  if (error != ERROR_SUCCESS) return {LinkPhase::Failed, DialErrorOfRasError(error)};
  if (known == links_.end()) known = links_.emplace(link, LinkRecord{}).first;  // an earlier run's
  // wasUp is passed in so that RASCS_Disconnected after Up reads as Ended; it is set after the
  // mapping, so the first Up reading is what marks it.
  LinkState state = LinkStateOfRas(status.rasconnstate, status.dwError, known->second.wasUp);
  if (state.phase == LinkPhase::Up) known->second.wasUp = true;
  return state;
}

std::optional<LinkAddresses> RasDialer::Addresses(LinkId link) {
  // Addresses exist only for an Up link. Both must be dotted IPv4 text, so an empty or malformed
  // projection gives nothing.
  if (State(link).phase != LinkPhase::Up) return std::nullopt;
  RASPPPIPW ip{};
  ip.dwSize = sizeof ip;
  DWORD size = sizeof ip;
  // ip.dwError is the IP projection's own result, apart from the call's status.
  if (RasGetProjectionInfoW(HandleOf(link), RASP_PppIp, &ip, &size) != ERROR_SUCCESS ||
      ip.dwError != ERROR_SUCCESS)
    return std::nullopt;
  LinkAddresses addresses{Utf8OfWide(ip.szIpAddress), Utf8OfWide(ip.szServerIpAddress)};
  if (!IsDottedIpv4(addresses.local) || !IsDottedIpv4(addresses.remote)) return std::nullopt;
  return addresses;
}

std::optional<LinkTraffic> RasDialer::Traffic(LinkId link) {
  // Each call feeds RAS's 32-bit counts into the link's WrappingByteCount, so a count must wrap at
  // most once between calls. Example: last 4,294,967,000, now 500: one wrap, read as
  // 4,294,967,796.
  if (State(link).phase != LinkPhase::Up) return std::nullopt;
  RAS_STATS stats{};
  stats.dwSize = sizeof stats;
  if (RasGetConnectionStatistics(HandleOf(link), &stats) != ERROR_SUCCESS) return std::nullopt;
  // For an Up link, State has already made a record, so this finds that link's counters.
  LinkRecord& record = links_[link];
  return LinkTraffic{record.sent.Read(stats.dwBytesXmited),
                     record.received.Read(stats.dwBytesRcved)};
}

DialError RasDialer::HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) {
  // No link, or one an outer call is hanging up, counts as hung up.
  if (link == 0 || !hangingUp_.insert(link).second) return DialError::None;
  // hangingUp_ now holds the link for the whole call, so State and FirstActiveLink ignore it until
  // the end.
  const HRASCONN handle = HandleOf(link);
  const DWORD error = RasHangUpW(handle);
  if (error == ERROR_SUCCESS) {
    // The connection is gone once RAS no longer knows its handle.
    const auto until = std::chrono::steady_clock::now() + wait;
    RASCONNSTATUSW status{};
    status.dwSize = sizeof status;
    while (RasGetConnectStatusW(handle, &status) != ERROR_INVALID_HANDLE &&
           std::chrono::steady_clock::now() < until) {
      // With keepTimersRunning the scheduler pumps during each pause, so other work can run, and a
      // re-entrant HangUp of this link returns at once. Otherwise Sleep blocks the thread.
      if (keepTimersRunning)
        scheduler_.WaitPumping(static_cast<int>(kHangUpPoll.count()));
      else
        Sleep(static_cast<DWORD>(kHangUpPoll.count()));
    }
  }
  // Both records go whether or not the hang-up succeeded, so a later State of a handle RAS has
  // dropped reads Unknown.
  hangingUp_.erase(link);
  links_.erase(link);
  if (error == ERROR_INVALID_HANDLE) return DialError::None;  // already gone
  return DialErrorOfRasError(error);
}

std::optional<ActiveLink> RasDialer::FirstActiveLink() {
  // Starts with room for one connection and retries once with the size RAS asked for; the first
  // element's dwSize carries the structure version.
  std::vector<RASCONNW> connections(1);
  connections[0].dwSize = sizeof(RASCONNW);
  DWORD size = sizeof(RASCONNW), count = 0;
  DWORD error = RasEnumConnectionsW(connections.data(), &size, &count);
  if (error == ERROR_BUFFER_TOO_SMALL) {
    connections.resize(size / sizeof(RASCONNW) + 1);
    connections[0].dwSize = sizeof(RASCONNW);
    size = static_cast<DWORD>(connections.size() * sizeof(RASCONNW));
    error = RasEnumConnectionsW(connections.data(), &size, &count);
  }
  if (error != ERROR_SUCCESS) return std::nullopt;
  // The first connection in RAS's order that is not being hung up, reports no error and is not
  // disconnected; its entry name is the profile name.
  for (DWORD i = 0; i < count && i < connections.size(); ++i) {
    const LinkId link = LinkOf(connections[i].hrasconn);
    if (hangingUp_.count(link)) continue;
    // A failed dial keeps its connection until it is hung up: it is not active.
    RASCONNSTATUSW status{};
    status.dwSize = sizeof status;
    if (RasGetConnectStatusW(connections[i].hrasconn, &status) != ERROR_SUCCESS ||
        status.dwError != ERROR_SUCCESS || status.rasconnstate == RASCS_Disconnected)
      continue;
    return ActiveLink{Utf8OfWide(connections[i].szEntryName), link};
  }
  return std::nullopt;
}

void RasDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  // Lookups run through the ServerLookups built on the same scheduler.
  lookups_.LookUp(server, std::move(done));
}

}  // namespace tarvo
