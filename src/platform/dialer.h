#pragma once
// The dial-up layer: phone-book entries, dialling, connection state, hang-up, the link's
// addresses and its traffic counters. Every result is a RAS error number, 0 meaning success, and
// every state a RAS connection state, so the engine reads the same numbers whichever backend
// runs. The engine polls ConnectState from its timers, which is enough to follow a dial second by
// second; only the look-up of a server's host name answers later, on the scheduler's thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

// Handle of a dial-up connection; 0 means none.
using RasHandle = uint64_t;

// Connection states.
inline constexpr int kRasOpenPort = 0;         // preparing the dial
inline constexpr int kRasConnectDevice = 2;    // reaching the server
inline constexpr int kRasAuthenticate = 5;     // link up, logging in and negotiating
inline constexpr int kRasConnected = 8192;     // link up with an address
inline constexpr int kRasDisconnected = 8193;  // the link was up and has ended
inline constexpr int kRasNoState = 601;        // no connection of that handle

// A state in 602..1000 is the error number of a failed dial.
inline constexpr int kFirstDialError = 602;
inline constexpr int kLastDialError = 1000;
inline bool IsDialError(int state) {
  return state >= kFirstDialError && state <= kLastDialError;
}

// Error numbers the backends report.
inline constexpr int kRasSuccess = 0;
inline constexpr int kErrorInvalidParameter = 87;           // a property value that cannot be used
inline constexpr int kErrorInvalidName = 123;               // not a valid entry name
inline constexpr int kErrorAlreadyExists = 183;             // an entry of that name exists
inline constexpr int kErrorPortDisconnected = 619;          // the link closed before it came up
inline constexpr int kErrorCannotOpenPhonebook = 621;       // the phone book cannot be written
inline constexpr int kErrorCannotFindPhonebookEntry = 623;  // no entry of that name
inline constexpr int kErrorUserDisconnection = 631;         // the dial was stopped on this machine
inline constexpr int kErrorPortNotAvailable = 633;          // the dial-up programs cannot be used
inline constexpr int kErrorAuthenticationFailure = 691;     // user name or password refused
inline constexpr int kErrorNoProtocols = 720;               // no network protocol came up
inline constexpr int kErrorProjectionNotComplete = 730;     // the link has no address yet
inline constexpr int kErrorLoopbackDetected = 737;          // the link talks to itself
inline constexpr int kErrorDialAlreadyInProgress = 756;     // the entry is being dialled already
inline constexpr int kErrorVpnServerUnreachable = 800;      // the server did not answer
inline constexpr int kErrorServerNameNotResolved = 868;   // the server's host name did not resolve
inline constexpr int kErrorServerNotAuthenticated = 930;  // the server did not authenticate itself
// Errors of this client's own, outside the platform's numbers (and so never a dial state).
inline constexpr int kErrorStoredCredentialsMissing = 20001;  // the entry's credentials are gone
inline constexpr int kErrorRuntimeFolderTooLong = 20002;  // the dial-up files' paths are too long

// Values of EntryProperties::VpnStrategy.
inline constexpr int kVpnDefault = 0;
inline constexpr int kVpnPptpOnly = 1;
inline constexpr int kVpnPptpFirst = 2;  // mode one ("模式一")
inline constexpr int kVpnL2tpOnly = 3;   // mode two ("模式二")
inline constexpr int kVpnL2tpFirst = 4;
// True when an entry of this strategy is dialled over L2TP; every other value dials PPTP.
inline bool DialsL2tp(int vpnStrategy) {
  return vpnStrategy == kVpnL2tpOnly || vpnStrategy == kVpnL2tpFirst;
}

// Values of EntryProperties::EncryptionType.
inline constexpr int kEncryptNone = 0;
inline constexpr int kEncryptRequire = 1;
inline constexpr int kEncryptRequireMax = 2;
inline constexpr int kEncryptOptional = 3;

// Value of EntryProperties::PType for a VPN entry, and of PBLocation for the all-users book.
inline constexpr int kTypeVpn = 2;
inline constexpr int kPhoneBookAllUsers = 1;

// A phone-book entry. PPPDefault() gives the reset state every new entry starts from.
struct EntryProperties {
  int PBLocation = kPhoneBookAllUsers;
  std::string DeviceName;
  std::string DeviceType;
  int VpnStrategy = kVpnDefault;
  std::string LocalPhoneNumber;  // the server: dotted IPv4 address or host name
  std::string UserName;          // stored by PutDialProps, never by PutAllEntryProps
  std::string Password;
  int PType = 0;
  int EncryptionType = kEncryptNone;

  bool bProtocolIp = false;  // TCP/IP over the link
  bool bPreviewUserPw = false;
  bool bPreviewPhoneNumber = false;
  bool bRequireDataEncryption = false;
  bool bPromoteAlternates = false;
  bool bHeaderCompression = false;
  bool bRequirePAP = false;
  bool bRequireEncryptedPassword = false;
  bool bRequireCHAP = false;
  bool bRequireMsCHAP = false;
  bool bRequireMsCHAP2 = false;
  bool bRemoteDefaultGateway = false;  // all traffic through the link
  bool bSoftwareCompression = false;
  bool bCustom = false;

  // Filled by GetEntryProperties: the server address as the entry holds it.
  std::string PhoneCanonical;

  // Every property reset; TCP/IP, header compression and the remote default gateway on.
  void PPPDefault();
  static EntryProperties Defaults() {
    EntryProperties entry;
    entry.PPPDefault();
    return entry;
  }
  bool operator==(const EntryProperties&) const = default;
};

// Every property of a client's VPN entry beyond the device, the server and the credentials:
// encryption asked for, every authentication the servers use, compression, and the remote
// default gateway only when all traffic goes through the link.
void SetSecurityAndProtocol(EntryProperties& entry, bool allTraffic);

// What GetDialParams loads for a dial. The password stays with the dialer.
struct DialParams {
  std::string EntryName;
  std::string UserName;
};

// The link's addresses once it is up.
struct ProtocolInfo {
  std::string ClientIP;  // this machine's end of the link
  std::string ServerIP;  // the server's end of the link
};

// The first active connection (GetConnection); empty name and handle 0 when there is none.
struct ActiveConnection {
  std::string CurConnName;
  RasHandle CurRasConn = 0;
};

// A helper process a backend started (pppd, the L2TP daemon), named by its id and the kernel's
// start time of it, so that a reused id is never taken for it.
struct StartedProcess {
  int pid = 0;
  uint64_t startTime = 0;
};

class Dialer {
 public:
  static constexpr int kPerfSlots = 2;

  virtual ~Dialer() = default;

  // Entries. `entryName` is the client's stamp (decimal digits only).
  virtual int PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) = 0;
  // Stores entry.UserName and entry.Password for dialling that entry.
  virtual int PutDialProps(const std::string& entryName, const EntryProperties& entry) = 0;
  virtual int GetDialParams(const std::string& entryName, DialParams& params) = 0;
  // 0 = the entry exists; `entry` then holds its properties and PhoneCanonical its server.
  virtual int GetEntryProperties(const std::string& entryName, EntryProperties& entry) = 0;
  // 0 = no entry has that name; kErrorAlreadyExists when one has, kErrorInvalidName when the
  // name is not one an entry can have (empty, for example).
  virtual int ValidateName(const std::string& entryName) = 0;
  // Deletes the entry and its stored credentials; a running link of it is not touched.
  virtual int DeletePhonebook(const std::string& entryName) = 0;

  // Starts an asynchronous dial and sets ConnHandle; ConnectState then follows the dial.
  virtual int ConnectEx(const DialParams& params, RasHandle& ConnHandle) = 0;

  // The state of the connection dialled last or named by the last CurrentStatusEx, refreshed at
  // each read: a progress state, kRasConnected, kRasDisconnected, kRasNoState, or the error
  // number of a failed dial.
  int ConnectState();
  // Points ConnectState at ConnHandle and refreshes it; 0, or kRasNoState for an unknown handle.
  int CurrentStatusEx(RasHandle ConnHandle, int SubEntry);
  // The text of ConnectState: "Connected/Online" when connected.
  std::string GetMessText();
  // The connection ConnectState follows.
  RasHandle FollowedConnection() const { return current_; }
  // The text of an error number.
  virtual std::string StatusStr(int error) = 0;
  // Where the credentials PutDialProps stores for an entry are kept (a file, for messages).
  virtual std::string CredentialsLocation(const std::string& entryName) = 0;

  // 0 = the link is up and `info` holds its addresses.
  virtual int GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) = 0;

  // Hangs up, then polls the state every 50 ms until the connection is gone or WaitMs have
  // passed; with Events the caller's timers keep running meanwhile. A connection that is
  // already gone counts as hung up, and so does one being hung up by an outer call: from the
  // moment the hang-up starts, the handle is no longer known (kRasNoState).
  virtual int DisconnectEx(RasHandle ConnHandle, int SubEntry, int WaitMs, bool Events) = 0;
  virtual int GetConnection(ActiveConnection& connection) = 0;

  // Looks up the IPv4 address of a server's host name away from the caller's thread. `done` runs
  // later on the scheduler's thread, once, with the dotted address, or with nothing when the
  // name does not resolve to one; it may never run when the look-up hangs, so the caller keeps
  // its own time-out. A dotted address answers itself.
  using ServerLookupDone = std::function<void(std::optional<std::string> address)>;
  virtual void LookUpServer(const std::string& server, ServerLookupDone done) = 0;
  // The helper processes started since the last call, for the client's journal of changes.
  virtual std::vector<StartedProcess> TakeStartedProcesses() { return {}; }
  // Ends a helper process an earlier run started when it still runs as that same process, and
  // waits for it to end; true when no such process runs any more.
  virtual bool EndStartedProcess(const StartedProcess&) { return true; }

  // Traffic counters. The handle in fPerfRasConn slot 1 names the connection; GetPerfStats then
  // puts its bytes sent and received, as unsigned 32-bit values, into slot 0 of fPerfXmitCur and
  // fPerfRecvCur. A connection that is not up reads as zero.
  void SetPerfRasConn(int slot, RasHandle handle);
  RasHandle PerfRasConn(int slot) const;
  uint32_t PerfXmitCur(int slot) const;
  uint32_t PerfRecvCur(int slot) const;
  int GetPerfStats();
  void ResetPerfStats();

 protected:
  // Bytes sent and received over the connection's link since it was made; false when the link
  // is not up.
  virtual bool ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) = 0;
  // The connection's state, refreshed (as ConnectState describes it); nothing for a handle the
  // backend does not know.
  virtual std::optional<int> RefreshState(RasHandle handle) = 0;
  // The connection ConnectState follows: a new dial's, until CurrentStatusEx names another.
  void FollowConnection(RasHandle handle) { current_ = handle; }

 private:
  RasHandle current_ = 0;
  std::array<RasHandle, kPerfSlots> fPerfRasConn_{};
  std::array<uint32_t, kPerfSlots> fPerfXmitCur_{};
  std::array<uint32_t, kPerfSlots> fPerfRecvCur_{};
};

// Texts of connection states and error numbers, shared by the backends.
std::string RasStateText(int state);
std::string RasErrorText(int error);

// A counter of the link as the engine reads it: the low 32 bits, wrapping like the platform's.
inline uint32_t Counter32(uint64_t bytes) {
  return static_cast<uint32_t>(bytes);
}

}  // namespace tarvo
