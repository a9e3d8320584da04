#pragma once
// The dial-up layer: link profiles, dialling, a link's phase, hang-up, its addresses and its
// traffic. A profile is what a dial needs (server, protocol, credentials, what PPP negotiates);
// a dial makes a link, named by a LinkId, whose phase the engine polls from its timers, which is
// enough to follow a dial second by second. Failures are typed (DialError); the numbers users see
// in messages are chosen by the engine's texts, not here. Only the look-up of a server's host name
// answers later, on the scheduler's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

// How a link reaches its server: PPTP is mode one ("模式一"), L2TP mode two ("模式二").
enum class TunnelProtocol { Pptp, L2tp };

// Id of a dialled link; 0 means none.
using LinkId = uint64_t;

// Why a call or a dial failed.
enum class DialError {
  None,                   // success
  InvalidProfile,         // a profile value that cannot be used
  InvalidName,            // not a name a profile can have
  ProfileExists,          // a profile of that name exists
  NoSuchLink,             // no link of that id
  LinkClosed,             // the link closed before it came up
  CannotWriteProfile,     // the profile's files cannot be written
  NoSuchProfile,          // no profile of that name
  HungUpHere,             // the dial was stopped on this machine
  ProgramsUnavailable,    // the dial-up programs cannot be used
  AuthenticationRefused,  // the server refused the user name or password
  NoProtocols,            // no network protocol came up over the link
  NoAddressYet,           // the link has no address yet
  LoopbackDetected,       // the link talks to itself
  AlreadyDialling,        // the profile is being dialled already
  ServerUnreachable,      // the server did not answer
  ServerNameNotResolved,  // the server's host name did not resolve
  ServerNotAuthenticated,  // the server did not authenticate itself
  CredentialsMissing,      // the profile's stored credentials are gone
  RuntimeFolderTooLong,    // the dial-up files' paths are too long
  Other,                   // a failure the system reported that none of the above names
};

// Where a link is.
enum class LinkPhase {
  Preparing,       // the dial is being prepared
  Reaching,        // reaching the server
  Authenticating,  // the link is up, logging in and negotiating
  Up,              // up with an address
  Ended,           // it was up and has ended
  Failed,          // the dial failed; LinkState::failure says why
  Unknown,         // no link of that id
};

struct LinkState {
  LinkPhase phase = LinkPhase::Unknown;
  DialError failure = DialError::None;  // set when phase is Failed
  bool operator==(const LinkState&) const = default;
};

// Encryption (MPPE) a link asks for.
enum class LinkEncryption { None, Optional, Required, RequiredStrongest };

// What a dial needs.
struct LinkProfile {
  std::string server;  // dotted IPv4 address or host name
  TunnelProtocol protocol = TunnelProtocol::Pptp;
  std::string userName;
  std::string password;  // stored apart from the profile, owner-only; never read back
  bool defaultRoute = true;  // all traffic through the link

  // What PPP negotiates.
  LinkEncryption encryption = LinkEncryption::None;
  bool pap = true;  // authentication methods the client accepts
  bool chap = true;
  bool mschap = true;
  bool mschapV2 = true;
  bool headerCompression = true;  // Van Jacobson TCP/IP header compression
  bool dataCompression = false;   // BSD and deflate compression

  bool operator==(const LinkProfile&) const = default;
};

// The profile of this client's VPN links: encryption when the server offers it, every
// authentication the servers use, both compressions, and the default route only when all
// traffic goes through the link.
LinkProfile ClientLinkProfile(std::string server, TunnelProtocol protocol, bool allTraffic);

// The link's addresses once it is up.
struct LinkAddresses {
  std::string local;   // this machine's end of the link
  std::string remote;  // the server's end of the link
};

// Bytes over a link since it was made.
struct LinkTraffic {
  uint64_t sent = 0;
  uint64_t received = 0;
};

// A link that is up or being dialled, and the profile it was dialled from.
struct ActiveLink {
  std::string profileName;
  LinkId link = 0;
};

// A helper process a backend started (pppd, the L2TP daemon), named by its id and the kernel's
// start time of it, so that a reused id is never taken for it.
struct StartedProcess {
  int pid = 0;
  uint64_t startTime = 0;
};

class Dialer {
 public:
  virtual ~Dialer() = default;

  // Profiles. `name` is the client's stamp (decimal digits only).
  // Writes the whole profile, credentials included, replacing one of that name.
  virtual DialError SaveProfile(const std::string& name, const LinkProfile& profile) = 0;
  // The stored profile, without its password; nothing when there is none of that name.
  virtual std::optional<LinkProfile> LoadProfile(const std::string& name) = 0;
  // Deletes the profile and its stored credentials; a running link of it is not touched.
  virtual DialError DeleteProfile(const std::string& name) = 0;
  // Where the credentials SaveProfile stores for a profile are kept (a file, for messages).
  virtual std::string CredentialsLocation(const std::string& name) = 0;
  // A failure as this backend can best explain it (the folder or program concerned, say);
  // DescribeDialError's text unless a backend knows more.
  virtual std::string DescribeFailure(DialError error) const;

  // Starts dialling a saved profile and sets `link`; State then follows the dial.
  virtual DialError Dial(const std::string& profileName, LinkId& link) = 0;
  // The link's state, refreshed at each call.
  virtual LinkState State(LinkId link) = 0;
  // The link's addresses; nothing unless it is up.
  virtual std::optional<LinkAddresses> Addresses(LinkId link) = 0;
  // Bytes over the link since it was made; nothing unless it is up.
  virtual std::optional<LinkTraffic> Traffic(LinkId link) = 0;
  // Hangs up, then polls the state every 50 ms until the link is gone or `wait` has passed; with
  // `keepTimersRunning` the caller's timers run meanwhile. A link that is already gone counts as
  // hung up, and so does one being hung up by an outer call: from the moment the hang-up starts,
  // the link is no longer known (LinkPhase::Unknown).
  virtual DialError HangUp(LinkId link, std::chrono::milliseconds wait,
                           bool keepTimersRunning) = 0;
  // The first link that is up or being dialled; nothing when there is none.
  virtual std::optional<ActiveLink> FirstActiveLink() = 0;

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
};

// A short English text of a failure, for logs and the helper's refusals.
std::string DescribeDialError(DialError error);

}  // namespace tarvo
