#include "platform/linux/pppd_dialer.h"

#include "platform/linux/process_stamps.h"
#include "platform/linux/server_lookups.h"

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

#include "platform/dial_entry_checks.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/ppp_link.h"
#include "platform/linux/pppd_exit_codes.h"
#include "platform/linux/pppd_options.h"
#include "platform/linux/private_files.h"
#include "platform/scheduler.h"

namespace tarvo {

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

constexpr int kHangUpAtExitMs = 3000;
constexpr const char* kSecretsFolder = "secrets";
constexpr const char* kDialFolder = "dial";
constexpr const char* kL2tpFolder = "l2tp";

std::optional<EntryProperties> ReadEntry(const fs::path& file) {
  std::string text;
  if (!ReadRegularFile(file, text)) return std::nullopt;
  return pppd::ParseEntryFile(text);
}

bool IsEnded(int state) {
  return state == kRasDisconnected || IsDialError(state);
}

void RemoveFilesIn(const fs::path& dir) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir, ec))
    if (!item.is_directory(ec)) RemoveFile(item.path());
}

void RemoveFolder(const fs::path& dir) {
  RemoveFilesIn(dir);
  ::rmdir(dir.c_str());
}

}  // namespace

fs::path PppdDialerSettings::DefaultPhoneBookDir() {
  return FileSettingsStore::DefaultMachineDir() / "phonebook";
}

fs::path PppdDialerSettings::DefaultRuntimeDir() {
  const char* dir = std::getenv("TARVO_RUNTIME_DIR");
  return (dir && *dir) ? fs::path(dir) : fs::path("/run/tarvovpnclient");
}

PppdDialer::PppdDialer(PppdDialerSettings settings, Scheduler* scheduler)
    : settings_(std::move(settings)), scheduler_(scheduler), lookups_(scheduler) {
  PurgeLeftovers();
}

PppdDialer::~PppdDialer() {
  while (!connections_.empty())
    DisconnectEx(connections_.begin()->first, 0, kHangUpAtExitMs, false);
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
  for (const auto& item : fs::directory_iterator(settings_.runtimeDir / kL2tpFolder, ec)) {
    if (!item.is_directory(ec) || item.is_symlink(ec)) continue;
    Xl2tpdDaemon daemon(settings_.xl2tpd, item.path());
    if (item.path().filename().native().rfind(ownPrefix, 0) == 0) daemon.StopOtherInstance();
    if (!daemon.OtherInstanceRunning()) RemoveFolder(item.path());
  }
}

fs::path PppdDialer::L2tpFolder(RasHandle handle) const {
  // Named by the process and the handle: unique among the instances of the client that run.
  return settings_.runtimeDir / kL2tpFolder /
         (std::to_string(::getpid()) + "-" + std::to_string(handle));
}

Xl2tpdDaemon* PppdDialer::L2tpDaemonOf(RasHandle handle) {
  Connection* c = Find(handle);
  return c ? c->daemon.get() : nullptr;
}

std::string PppdDialer::CredentialsLocation(const std::string& entryName) {
  return SecretsFile(entryName).native();
}

void PppdDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  lookups_.LookUp(server, std::move(done));
}

fs::path PppdDialer::EntryFile(const std::string& entryName) const {
  return settings_.phoneBookDir / entryName;
}

fs::path PppdDialer::SecretsFile(const std::string& entryName) const {
  return settings_.runtimeDir / kSecretsFolder / entryName;
}

fs::path PppdDialer::DialFile(const std::string& entryName) const {
  return settings_.runtimeDir / kDialFolder / (entryName + ".options");
}

std::string PppdDialer::LinkName(RasHandle handle) const {
  auto it = connections_.find(handle);
  return it == connections_.end() ? std::string() : it->second.ifname;
}

int PppdDialer::PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) {
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  if (int error = CheckEntryProperties(entry)) return error;
  if (!pppd::IsPlainPath(settings_.phoneBookDir) ||
      !EnsureOwnedDir(settings_.phoneBookDir, kPhoneBookDirMode))
    return kErrorCannotOpenPhonebook;
  if (!WriteFileWithMode(EntryFile(entryName), pppd::EntryFileText(entryName, entry),
                         kEntryFileMode))
    return kErrorCannotOpenPhonebook;
  return kRasSuccess;
}

int PppdDialer::PutDialProps(const std::string& entryName, const EntryProperties& entry) {
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  if (!PathExists(EntryFile(entryName))) return kErrorCannotFindPhonebookEntry;
  if (int error = CheckCredentials(entry.UserName, entry.Password)) return error;
  fs::path secrets = SecretsFile(entryName);
  if (!pppd::IsPlainPath(settings_.runtimeDir) ||
      !EnsureOwnedDir(settings_.runtimeDir, kPrivateDirMode) ||
      !EnsureOwnedDir(secrets.parent_path(), kPrivateDirMode))
    return kErrorCannotOpenPhonebook;
  if (!WriteFileWithMode(secrets, pppd::SecretsFileText(entry.UserName, entry.Password),
                         kPrivateFileMode))
    return kErrorCannotOpenPhonebook;
  return kRasSuccess;
}

int PppdDialer::GetDialParams(const std::string& entryName, DialParams& params) {
  if (!IsEntryName(entryName) || !ReadEntry(EntryFile(entryName)))
    return kErrorCannotFindPhonebookEntry;
  params.EntryName = entryName;
  std::string secrets;
  params.UserName.clear();
  if (ReadRegularFile(SecretsFile(entryName), secrets))
    params.UserName = pppd::SecretsUserName(secrets).value_or("");
  return kRasSuccess;
}

int PppdDialer::GetEntryProperties(const std::string& entryName, EntryProperties& entry) {
  if (!IsEntryName(entryName)) return kErrorCannotFindPhonebookEntry;
  auto stored = ReadEntry(EntryFile(entryName));
  if (!stored) return kErrorCannotFindPhonebookEntry;
  entry = *stored;
  return kRasSuccess;
}

int PppdDialer::ValidateName(const std::string& entryName) {
  if (!IsEntryName(entryName)) return kErrorInvalidName;
  return PathExists(EntryFile(entryName)) ? kErrorAlreadyExists : kRasSuccess;
}

int PppdDialer::DeletePhonebook(const std::string& entryName) {
  if (!IsEntryName(entryName)) return kErrorCannotFindPhonebookEntry;
  RemoveFile(SecretsFile(entryName));
  if (!PathExists(EntryFile(entryName))) return kErrorCannotFindPhonebookEntry;
  return RemoveFile(EntryFile(entryName)) ? kRasSuccess : kErrorCannotOpenPhonebook;
}

int PppdDialer::ConnectEx(const DialParams& params, RasHandle& ConnHandle) {
  const std::string& name = params.EntryName;
  if (!IsEntryName(name)) return kErrorCannotFindPhonebookEntry;
  auto entry = ReadEntry(EntryFile(name));
  if (!entry) return kErrorCannotFindPhonebookEntry;
  std::set<int> reserved;  // units of links that may not exist yet
  for (auto& [handle, other] : connections_) {
    if (IsEnded(Refresh(other))) continue;
    if (other.entryName == name) return kErrorDialAlreadyInProgress;
    reserved.insert(other.unit);
  }
  if (!PathExists(SecretsFile(name))) return kErrorStoredCredentialsMissing;
  auto server = ServerAddress(entry->LocalPhoneNumber);
  if (!server) return kErrorServerNameNotResolved;

  Connection connection;
  connection.handle = nextHandle_;
  connection.entryName = name;
  connection.l2tp = DialsL2tp(entry->VpnStrategy);
  connection.unit = FirstFreePppUnit(reserved);
  connection.ifname = "ppp" + std::to_string(connection.unit);
  connection.dialFile = DialFile(name);
  connection.secretsFile = SecretsFile(name);

  int error = connection.l2tp ? StartL2tp(connection, *server) : StartPptp(connection, *server);
  if (error) {
    RemoveFile(connection.dialFile);
    return error;
  }
  ++nextHandle_;
  ConnHandle = connection.handle;
  FollowConnection(connection.handle);
  connections_.emplace(connection.handle, std::move(connection));
  return kRasSuccess;
}

bool PppdDialer::WriteDialFile(const Connection& connection, const fs::path& pptpProgram,
                               const std::string& server) {
  pppd::DialOptions dial{EntryFile(connection.entryName),
                         connection.secretsFile,
                         connection.ifname,
                         connection.unit,
                         pptpProgram,
                         pptpProgram.empty() ? std::string() : server,
                         connection.entryName};
  auto text = pppd::DialFileText(dial);
  return text && pppd::IsPlainPath(connection.dialFile) &&
         EnsureOwnedDir(connection.dialFile.parent_path(), kPrivateDirMode) &&
         WriteFileWithMode(connection.dialFile, *text, kPrivateFileMode);
}

int PppdDialer::StartPptp(Connection& connection, const std::string& server) {
  if (!WriteDialFile(connection, settings_.pptp, server) || !pppd::IsPlainPath(settings_.pppd))
    return kErrorPortNotAvailable;
  connection.pppd = ChildProcess::Start(settings_.pppd, {"file", connection.dialFile.native()});
  if (connection.pppd) NoteStarted(connection.pppd->Pid());
  return connection.pppd ? kRasSuccess : kErrorPortNotAvailable;
}

int PppdDialer::StartL2tp(Connection& connection, const std::string& server) {
  // A daemon of the call's own, so that its log tells of this call alone.
  connection.daemon =
      std::make_unique<Xl2tpdDaemon>(settings_.xl2tpd, L2tpFolder(connection.handle));
  if (!connection.daemon->PathsFit(connection.dialFile)) return kErrorRuntimeFolderTooLong;
  if (!WriteDialFile(connection, {}, server)) return kErrorPortNotAvailable;
  L2tpDaemonStart daemonStart = connection.daemon->EnsureRunning();
  if (daemonStart == L2tpDaemonStart::Started && connection.daemon->ChildPid())
    NoteStarted(*connection.daemon->ChildPid());
  if (daemonStart == L2tpDaemonStart::Failed ||
      !connection.daemon->AddCall(connection.entryName, server, connection.dialFile) ||
      !connection.daemon->Connect(connection.entryName)) {
    connection.daemon->Stop();
    RemoveFolder(connection.daemon->Folder());
    return kErrorPortNotAvailable;
  }
  return kRasSuccess;
}

void PppdDialer::NoteStarted(pid_t pid) {
  if (auto start = ProcessStartTime(pid)) started_.push_back({pid, *start});
}

std::vector<StartedProcess> PppdDialer::TakeStartedProcesses() {
  return std::exchange(started_, {});
}

bool PppdDialer::EndStartedProcess(const StartedProcess& process) {
  constexpr int kEndWaitMs = 5000;  // pppd takes its link and routes down before it ends
  return EndProcessIfSame(process.pid, process.startTime, kEndWaitMs);
}

PppdDialer::Connection* PppdDialer::Find(RasHandle handle) {
  auto it = connections_.find(handle);
  return it == connections_.end() ? nullptr : &it->second;
}

std::optional<int> PppdDialer::EndOfPptpDial(Connection& c) {
  if (!c.pppd || c.pppd->Running()) return std::nullopt;
  int status = c.pppd->WaitStatus().value_or(0);
  if (c.seenUp) return kRasDisconnected;
  if (WIFEXITED(status)) return pppd::DialErrorOfExitCode(WEXITSTATUS(status));
  return pppd::DialErrorOfSignal(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::optional<int> PppdDialer::EndOfL2tpDial(Connection& c) {
  if (!c.l2tpPppd) {
    c.l2tpPppd = WatchedProcess::FindByArgument(c.dialFile.native());
    if (c.l2tpPppd) NoteStarted(c.l2tpPppd->Pid());
  }
  if (!c.daemon->Running()) return c.seenUp ? kRasDisconnected : kErrorPortNotAvailable;
  auto end = c.daemon->CallEnd();
  if (!end) return std::nullopt;
  if (c.seenUp) return kRasDisconnected;
  if (end->tunnelFailed) return kErrorVpnServerUnreachable;
  if (end->exited) return pppd::DialErrorOfExitCode(end->code);
  return pppd::DialErrorOfSignal(end->signal);
}

int PppdDialer::Refresh(Connection& c) {
  if (c.endState) return *c.endState;
  auto link = ReadPppLink(c.ifname);
  bool connected = link && link->up && !link->localAddress.empty();
  if (connected) c.seenUp = true;
  std::optional<int> end = c.l2tp ? EndOfL2tpDial(c) : EndOfPptpDial(c);
  if (!end && c.seenUp && !link) end = kRasDisconnected;  // the link went away with its pppd
  if (end) {
    c.endState = end;
    return *end;
  }
  if (connected) return kRasConnected;
  return link ? kRasAuthenticate : kRasConnectDevice;
}

std::optional<int> PppdDialer::RefreshState(RasHandle handle) {
  Connection* c = Find(handle);
  if (!c) return std::nullopt;
  return Refresh(*c);
}

std::string PppdDialer::StatusStr(int error) {
  if (error == kErrorRuntimeFolderTooLong)
    return "xl2tpd cuts file paths longer than " + std::to_string(Xl2tpdDaemon::kMaxPathLength) +
           " characters, so L2TP cannot be dialled with the runtime folder " +
           settings_.runtimeDir.native() + "; set TARVO_RUNTIME_DIR to a shorter folder.";
  if (error == kErrorStoredCredentialsMissing)
    return "The credentials file of the entry is missing.";
  return RasErrorText(error);
}

int PppdDialer::GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) {
  Connection* c = Find(ConnHandle);
  if (!c) return kRasNoState;
  if (Refresh(*c) != kRasConnected) return kErrorProjectionNotComplete;
  auto link = ReadPppLink(c->ifname);
  if (!link || link->localAddress.empty()) return kErrorProjectionNotComplete;
  info.ClientIP = link->localAddress;
  info.ServerIP = link->peerAddress;
  return kRasSuccess;
}

int PppdDialer::DisconnectEx(RasHandle ConnHandle, int, int WaitMs, bool Events) {
  // Taken out first: while the wait below runs the caller's timers, the handle is no longer
  // known, so a tick that looks at it sees no state to act on, and a hang-up of it from there
  // finds nothing left to do.
  auto taken = connections_.extract(ConnHandle);
  if (taken.empty()) return kRasSuccess;
  Connection& c = taken.mapped();
  Scheduler* pump = Events ? scheduler_ : nullptr;
  if (!c.l2tp) {
    if (c.pppd) c.pppd->Stop(WaitMs, pump);
  } else {
    if (!c.l2tpPppd) c.l2tpPppd = WatchedProcess::FindByArgument(c.dialFile.native());
    c.daemon->RemoveCall(c.entryName);  // the daemon ends the call and stops its pppd
    if (c.l2tpPppd) {
      c.l2tpPppd->Signal(SIGTERM);
      auto& pppd = *c.l2tpPppd;
      if (!WaitUntil([&pppd] { return !pppd.Running(); }, WaitMs, pump)) pppd.Signal(SIGKILL);
    }
    c.daemon->Stop();
    RemoveFolder(c.daemon->Folder());
  }
  RemoveFile(c.dialFile);
  RemoveFile(c.secretsFile);
  return kRasSuccess;
}

int PppdDialer::GetConnection(ActiveConnection& connection) {
  connection = ActiveConnection{};
  for (auto& [handle, c] : connections_) {
    Refresh(c);
    if (c.endState) continue;
    connection.CurConnName = c.entryName;
    connection.CurRasConn = handle;
    break;
  }
  return kRasSuccess;
}

bool PppdDialer::ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) {
  Connection* c = Find(handle);
  if (!c || c->endState) return false;
  auto link = ReadPppLink(c->ifname);
  if (!link) return false;
  sent = link->txBytes;
  received = link->rxBytes;
  return true;
}

}  // namespace tarvo
