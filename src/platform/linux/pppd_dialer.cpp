/*
 * Runs dial-up links on pppd: a profile is a peer file in the phone-book folder plus a secrets
 * file in the runtime folder. Dial checks the profile, reserves the units of live links, resolves
 * the server and picks a pppN unit. It then writes an options file and starts pppd (PPTP) or a
 * per-call xl2tpd (L2TP), and keeps a Connection in connections_ keyed by LinkId. Refresh derives
 * each link's phase from its pppN link and its processes, and latches the end state once reached.
 * HangUp takes the connection out, stops its processes and removes its files. Started processes
 * are recorded with their start times for TakeStartedProcesses.
 */
#include "platform/linux/pppd_dialer.h"

#include "platform/linux/process_stamps.h"
#include "platform/server_lookups.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/link_profile_checks.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/ppp_link.h"
#include "platform/linux/pppd_exit_codes.h"
#include "platform/linux/pppd_options.h"
#include "platform/linux/private_files.h"
#include "platform/scheduler.h"

namespace tarvo {

// Example: a string "pppd" of "/opt/ppp/sbin/pppd" replaces the default. A relative "pppd", a
// non-string value or a missing value keeps the default from PppdDialerSettings.
PppdDialerSettings DialerSettingsFrom(SettingsStore& settings) {
  PppdDialerSettings dialer;
  auto take = [&](const char* name, std::filesystem::path& program) {
    std::optional<SettingValue> value =
        settings.Read(SettingsRoot::LocalMachine, kDialProgramsKey, name);
    if (!value || value->kind != SettingValue::Kind::String) return;
    std::filesystem::path path(value->text);
    if (path.is_absolute()) program = path;
  };
  take(kPppdProgram, dialer.pppd);
  take(kPptpProgram, dialer.pptp);
  take(kXl2tpdProgram, dialer.xl2tpd);
  return dialer;
}

namespace fs = std::filesystem;

namespace {

// Used by the destructor, which waits this long for each remaining link without running timers.
constexpr std::chrono::milliseconds kHangUpAtExit{3000};
constexpr const char* kSecretsFolder = "secrets";
constexpr const char* kDialFolder = "dial";
constexpr const char* kL2tpFolder = "l2tp";

// Nothing when the file cannot be read as a regular file or does not parse.
std::optional<LinkProfile> ReadPeerFile(const fs::path& file) {
  std::string text;
  if (!ReadRegularFile(file, text)) return std::nullopt;
  return pppd::ParsePeerFile(text);
}

// Both phases are final; Refresh latches them in endState.
bool IsEnded(const LinkState& state) {
  return state.phase == LinkPhase::Ended || state.phase == LinkPhase::Failed;
}

LinkState FailedWith(DialError failure) {
  return {LinkPhase::Failed, failure};
}

// Errors are ignored: a missing folder iterates as empty. Only entries that are not folders are
// removed.
void RemoveFilesIn(const fs::path& dir) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir, ec))
    if (!item.is_directory(ec)) RemoveFile(item.path());
}

// rmdir leaves the folder in place while anything, such as a subfolder, remains in it.
void RemoveFolder(const fs::path& dir) {
  RemoveFilesIn(dir);
  ::rmdir(dir.c_str());
}

}  // namespace

fs::path PppdDialerSettings::DefaultPhoneBookDir() {
  return FileSettingsStore::DefaultMachineDir() / "phonebook";
}

fs::path PppdDialerSettings::DefaultRuntimeDir() {
  // An empty value counts as unset.
  const char* dir = std::getenv("TARVO_RUNTIME_DIR");
  return (dir && *dir) ? fs::path(dir) : fs::path("/run/tarvovpnclient");
}

PppdDialer::PppdDialer(PppdDialerSettings settings, Scheduler* scheduler)
    : settings_(std::move(settings)), scheduler_(scheduler), lookups_(scheduler) {
  PurgeLeftovers();
}

// HangUp extracts each link it handles, so the loop ends once the map is empty; false means no
// timers run during the waits.
PppdDialer::~PppdDialer() {
  while (!connections_.empty()) HangUp(connections_.begin()->first, kHangUpAtExit, false);
}

void PppdDialer::PurgeLeftovers() {
  // Credentials and dial files of an earlier run: their dials can no longer be hung up by us,
  // and pppd read what it needed when it started.
  RemoveFilesIn(settings_.runtimeDir / kSecretsFolder);
  RemoveFilesIn(settings_.runtimeDir / kDialFolder);
  // The folders of L2TP daemons that no longer run. A daemon that runs belongs to another
  // instance of the client, whose link stays, unless its folder carries our own process id: then
  // it was left by an earlier run that had that id, and it is stopped.
  const std::string ownPrefix = std::to_string(::getpid()) + "-";
  std::error_code ec;
  // A missing l2tp folder gives an error code and an empty loop.
  for (const auto& item : fs::directory_iterator(settings_.runtimeDir / kL2tpFolder, ec)) {
    // Symbolic links are skipped, so whatever they point to is neither stopped nor removed.
    if (!item.is_directory(ec) || item.is_symlink(ec)) continue;
    Xl2tpdDaemon daemon(settings_.xl2tpd, item.path());
    // rfind at position 0 tests for a prefix; the hyphen keeps pid 4242 from matching the folder
    // "42420-1" while still matching "4242-3".
    if (item.path().filename().native().rfind(ownPrefix, 0) == 0) daemon.StopOtherInstance();
    if (!daemon.OtherInstanceRunning()) RemoveFolder(item.path());
  }
}

fs::path PppdDialer::L2tpFolder(LinkId link) const {
  // Named by the process and the link: unique among the instances of the client that run.
  return settings_.runtimeDir / kL2tpFolder /
         (std::to_string(::getpid()) + "-" + std::to_string(link));
}

Xl2tpdDaemon* PppdDialer::L2tpDaemonOf(LinkId link) {
  Connection* c = Find(link);
  return c ? c->daemon.get() : nullptr;
}

// Gives the path where a profile's credentials are written, not their contents.
std::string PppdDialer::CredentialsLocation(const std::string& name) {
  return SecretsFile(name).native();
}

void PppdDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  lookups_.LookUp(server, std::move(done));
}

fs::path PppdDialer::PeerFile(const std::string& profileName) const {
  return settings_.phoneBookDir / profileName;
}

fs::path PppdDialer::SecretsFile(const std::string& profileName) const {
  return settings_.runtimeDir / kSecretsFolder / profileName;
}

fs::path PppdDialer::DialFile(const std::string& profileName) const {
  return settings_.runtimeDir / kDialFolder / (profileName + ".options");
}

// Searches the map directly because Find is not const.
std::string PppdDialer::LinkName(LinkId link) const {
  auto it = connections_.find(link);
  return it == connections_.end() ? std::string() : it->second.ifname;
}

// The name and profile are checked before any file is written. The peer file is written before the
// secrets, so a failure on the secrets returns CannotWriteProfile with the peer file already in
// place.
DialError PppdDialer::SaveProfile(const std::string& name, const LinkProfile& profile) {
  if (!IsProfileName(name)) return DialError::InvalidName;
  if (DialError error = CheckLinkProfile(profile); error != DialError::None) return error;
  if (!pppd::IsPlainPath(settings_.phoneBookDir) ||
      !EnsureOwnedDir(settings_.phoneBookDir, kPhoneBookDirMode))
    return DialError::CannotWriteProfile;
  if (!WriteFileWithMode(PeerFile(name), pppd::PeerFileText(name, profile), kEntryFileMode))
    return DialError::CannotWriteProfile;
  fs::path secrets = SecretsFile(name);
  if (!pppd::IsPlainPath(settings_.runtimeDir) ||
      !EnsureOwnedDir(settings_.runtimeDir, kPrivateDirMode) ||
      !EnsureOwnedDir(secrets.parent_path(), kPrivateDirMode))
    return DialError::CannotWriteProfile;
  if (!WriteFileWithMode(secrets, pppd::SecretsFileText(profile.userName, profile.password),
                         kPrivateFileMode))
    return DialError::CannotWriteProfile;
  return DialError::None;
}

// Only the user name is read back from the secrets file, and it is empty if the file names none. A
// missing secrets file leaves whatever the peer file gave.
std::optional<LinkProfile> PppdDialer::LoadProfile(const std::string& name) {
  if (!IsProfileName(name)) return std::nullopt;
  std::optional<LinkProfile> profile = ReadPeerFile(PeerFile(name));
  if (!profile) return std::nullopt;
  std::string secrets;
  if (ReadRegularFile(SecretsFile(name), secrets))
    profile->userName = pppd::SecretsUserName(secrets).value_or("");
  return profile;
}

DialError PppdDialer::DeleteProfile(const std::string& name) {
  if (!IsProfileName(name)) return DialError::NoSuchProfile;
  // Secrets are removed first, even when the peer file is missing and NoSuchProfile follows.
  RemoveFile(SecretsFile(name));
  if (!PathExists(PeerFile(name))) return DialError::NoSuchProfile;
  return RemoveFile(PeerFile(name)) ? DialError::None : DialError::CannotWriteProfile;
}

// The order of the checks decides which error a caller sees: name, peer file, duplicate dial,
// secrets, server.
DialError PppdDialer::Dial(const std::string& name, LinkId& link) {
  if (!IsProfileName(name)) return DialError::NoSuchProfile;
  std::optional<LinkProfile> profile = ReadPeerFile(PeerFile(name));
  if (!profile) return DialError::NoSuchProfile;
  std::set<int> reserved;  // units of links that may not exist yet
  for (auto& [id, other] : connections_) {
    // Refreshing here also latches the end of other links; ended links neither block this profile
    // nor reserve their unit.
    if (IsEnded(Refresh(other))) continue;
    if (other.profileName == name) return DialError::AlreadyDialling;
    // A pppd that was just started may not have created its pppN yet, so the link dump alone could
    // hand out its unit twice. Example: a pending link holds unit 0 with no ppp0 yet, so the new
    // link gets ppp1.
    reserved.insert(other.unit);
  }
  if (!PathExists(SecretsFile(name))) return DialError::CredentialsMissing;
  auto server = ServerAddress(profile->server);
  if (!server) return DialError::ServerNameNotResolved;

  Connection connection;
  // nextLink_ advances only on success, so a failed dial's id is used again by the next dial.
  connection.link = nextLink_;
  connection.profileName = name;
  connection.l2tp = profile->protocol == TunnelProtocol::L2tp;
  connection.unit = FirstFreePppUnit(reserved);
  connection.ifname = "ppp" + std::to_string(connection.unit);
  connection.dialFile = DialFile(name);
  connection.secretsFile = SecretsFile(name);

  DialError error =
      connection.l2tp ? StartL2tp(connection, *server) : StartPptp(connection, *server);
  if (error != DialError::None) {
    // The Start functions may have written the dial file before failing.
    RemoveFile(connection.dialFile);
    return error;
  }
  ++nextLink_;
  link = connection.link;
  connections_.emplace(connection.link, std::move(connection));
  return DialError::None;
}

bool PppdDialer::WriteDialFile(const Connection& connection, const fs::path& pptpProgram,
                               const std::string& server) {
  // For L2TP the tunnel program is empty, so the options carry no server; xl2tpd gets the server
  // through AddCall.
  pppd::DialOptions dial{PeerFile(connection.profileName),
                         connection.secretsFile,
                         connection.ifname,
                         connection.unit,
                         pptpProgram,
                         pptpProgram.empty() ? std::string() : server,
                         connection.profileName};
  auto text = pppd::DialFileText(dial);
  // Short-circuit order: the folder is created and the file written only if the options text was
  // built.
  return text && pppd::IsPlainPath(connection.dialFile) &&
         EnsureOwnedDir(connection.dialFile.parent_path(), kPrivateDirMode) &&
         WriteFileWithMode(connection.dialFile, *text, kPrivateFileMode);
}

DialError PppdDialer::StartPptp(Connection& connection, const std::string& server) {
  // A failure to write the dial file is reported as ProgramsUnavailable too.
  if (!WriteDialFile(connection, settings_.pptp, server) || !pppd::IsPlainPath(settings_.pppd))
    return DialError::ProgramsUnavailable;
  // pppd's command line carries only the dial file's path; the credentials stay in files.
  connection.pppd = ChildProcess::Start(settings_.pppd, {"file", connection.dialFile.native()});
  if (connection.pppd) NoteStarted(connection.pppd->Pid());
  return connection.pppd ? DialError::None : DialError::ProgramsUnavailable;
}

DialError PppdDialer::StartL2tp(Connection& connection, const std::string& server) {
  // A daemon of the call's own, so that its log tells of this call alone.
  connection.daemon = std::make_unique<Xl2tpdDaemon>(settings_.xl2tpd, L2tpFolder(connection.link));
  // The path length is checked before any file is written, so an overly long runtime folder fails
  // with RuntimeFolderTooLong.
  if (!connection.daemon->PathsFit(connection.dialFile)) return DialError::RuntimeFolderTooLong;
  if (!WriteDialFile(connection, {}, server)) return DialError::ProgramsUnavailable;
  L2tpDaemonStart daemonStart = connection.daemon->EnsureRunning();
  // Only a daemon started by this call is recorded; one already running is not.
  if (daemonStart == L2tpDaemonStart::Started && connection.daemon->ChildPid())
    NoteStarted(*connection.daemon->ChildPid());
  if (daemonStart == L2tpDaemonStart::Failed ||
      !connection.daemon->AddCall(connection.profileName, server, connection.dialFile) ||
      !connection.daemon->Connect(connection.profileName)) {
    // On any failure the daemon is stopped and its folder removed; Dial then removes the dial
    // file.
    connection.daemon->Stop();
    RemoveFolder(connection.daemon->Folder());
    return DialError::ProgramsUnavailable;
  }
  return DialError::None;
}

void PppdDialer::NoteStarted(pid_t pid) {
  // A process whose start time cannot be read is not recorded.
  if (auto start = ProcessStartTime(pid)) started_.push_back({pid, *start});
}

std::vector<StartedProcess> PppdDialer::TakeStartedProcesses() {
  // Returns the list and leaves it empty, so each process is handed out once.
  return std::exchange(started_, {});
}

bool PppdDialer::EndStartedProcess(const StartedProcess& process) {
  constexpr int kEndWaitMs = 5000;  // pppd takes its link and routes down before it ends
  return EndProcessIfSame(process.pid, process.startTime, kEndWaitMs);
}

PppdDialer::Connection* PppdDialer::Find(LinkId link) {
  auto it = connections_.find(link);
  return it == connections_.end() ? nullptr : &it->second;
}

std::optional<LinkState> PppdDialer::EndOfPptpDial(Connection& c) {
  // Nothing while pppd runs, or when none was started.
  if (!c.pppd || c.pppd->Running()) return std::nullopt;
  // A missing wait status counts as 0, which reads as exit code 0 and gives LinkClosed.
  int status = c.pppd->WaitStatus().value_or(0);
  if (c.seenUp) return LinkState{LinkPhase::Ended};
  if (WIFEXITED(status)) return FailedWith(pppd::DialErrorOfExitCode(WEXITSTATUS(status)));
  // A status that is neither an exit nor a signal passes signal 0.
  return FailedWith(pppd::DialErrorOfSignal(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

std::optional<LinkState> PppdDialer::EndOfL2tpDial(Connection& c) {
  // The pppd of an L2TP call is xl2tpd's child, found by the dial file path among its arguments.
  // It is looked up until it is found, and then recorded once.
  if (!c.l2tpPppd) {
    c.l2tpPppd = WatchedProcess::FindByArgument(c.dialFile.native());
    if (c.l2tpPppd) NoteStarted(c.l2tpPppd->Pid());
  }
  // A daemon that is gone ends the call: Ended if the link was ever up, otherwise
  // ProgramsUnavailable.
  if (!c.daemon->Running())
    return c.seenUp ? LinkState{LinkPhase::Ended} : FailedWith(DialError::ProgramsUnavailable);
  auto end = c.daemon->CallEnd();
  if (!end) return std::nullopt;
  if (c.seenUp) return LinkState{LinkPhase::Ended};
  if (end->tunnelFailed) return FailedWith(DialError::ServerUnreachable);
  if (end->exited) return FailedWith(pppd::DialErrorOfExitCode(end->code));
  return FailedWith(pppd::DialErrorOfSignal(end->signal));
}

// Once endState is set, nothing is read again. Otherwise: up with a local address gives Up; the
// link existing without that gives Authenticating; no link and no end gives Reaching. A link seen
// up earlier that has vanished is Ended.
LinkState PppdDialer::Refresh(Connection& c) {
  if (c.endState) return *c.endState;
  auto link = ReadPppLink(c.ifname);
  bool connected = link && link->up && !link->localAddress.empty();
  if (connected) c.seenUp = true;
  std::optional<LinkState> end = c.l2tp ? EndOfL2tpDial(c) : EndOfPptpDial(c);
  if (!end && c.seenUp && !link) end = LinkState{LinkPhase::Ended};  // gone with its pppd
  if (end) {
    c.endState = end;
    return *end;
  }
  if (connected) return {LinkPhase::Up};
  return {link ? LinkPhase::Authenticating : LinkPhase::Reaching};
}

LinkState PppdDialer::State(LinkId link) {
  Connection* c = Find(link);
  // An unknown link gives a default-constructed state.
  if (!c) return {};
  return Refresh(*c);
}

std::string PppdDialer::DescribeFailure(DialError error) const {
  if (error == DialError::RuntimeFolderTooLong)
    return "xl2tpd cuts file paths longer than " + std::to_string(Xl2tpdDaemon::kMaxPathLength) +
           " characters, so L2TP cannot be dialled with the runtime folder " +
           settings_.runtimeDir.native() + "; set TARVO_RUNTIME_DIR to a shorter folder.";
  if (error == DialError::CredentialsMissing)
    return "The credentials file of the entry is missing.";
  // All other errors take the base class's wording.
  return Dialer::DescribeFailure(error);
}

std::optional<LinkAddresses> PppdDialer::Addresses(LinkId link) {
  Connection* c = Find(link);
  // Refresh reads the link once, and the addresses come from a second read, which can find the
  // link gone.
  if (!c || Refresh(*c).phase != LinkPhase::Up) return std::nullopt;
  auto ppp = ReadPppLink(c->ifname);
  if (!ppp || ppp->localAddress.empty()) return std::nullopt;
  return LinkAddresses{ppp->localAddress, ppp->peerAddress};
}

DialError PppdDialer::HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) {
  // Taken out first: while the wait below runs the caller's timers, the link is no longer
  // known, so a tick that looks at it sees no state to act on, and a hang-up of it from there
  // finds nothing left to do.
  auto taken = connections_.extract(link);
  if (taken.empty()) return DialError::None;
  Connection& c = taken.mapped();
  // A null scheduler makes the waits below run without the caller's timers.
  Scheduler* pump = keepTimersRunning ? scheduler_ : nullptr;
  const int waitMs = static_cast<int>(wait.count());
  if (!c.l2tp) {
    if (c.pppd) c.pppd->Stop(waitMs, pump);
  } else {
    if (!c.l2tpPppd) c.l2tpPppd = WatchedProcess::FindByArgument(c.dialFile.native());
    c.daemon->RemoveCall(c.profileName);  // the daemon ends the call and stops its pppd
    if (c.l2tpPppd) {
      c.l2tpPppd->Signal(SIGTERM);
      auto& pppd = *c.l2tpPppd;
      // SIGTERM first, then SIGKILL if pppd still runs after waitMs.
      if (!WaitUntil([&pppd] { return !pppd.Running(); }, waitMs, pump)) pppd.Signal(SIGKILL);
    }
    c.daemon->Stop();
    RemoveFolder(c.daemon->Folder());
  }
  // The secrets go for both kinds of link, so the next Dial of this profile returns
  // CredentialsMissing until the profile is saved again.
  RemoveFile(c.dialFile);
  RemoveFile(c.secretsFile);
  return DialError::None;
}

std::optional<ActiveLink> PppdDialer::FirstActiveLink() {
  // Map order puts the lowest LinkId first; ended links are skipped.
  for (auto& [id, c] : connections_) {
    Refresh(c);
    if (c.endState) continue;
    return ActiveLink{c.profileName, id};
  }
  return std::nullopt;
}

std::optional<LinkTraffic> PppdDialer::Traffic(LinkId link) {
  Connection* c = Find(link);
  if (!c || Refresh(*c).phase != LinkPhase::Up) return std::nullopt;
  auto ppp = ReadPppLink(c->ifname);
  if (!ppp) return std::nullopt;
  // Sent bytes come before received bytes, in the order LinkTraffic takes them.
  return LinkTraffic{ppp->txBytes, ppp->rxBytes};
}

}  // namespace tarvo
