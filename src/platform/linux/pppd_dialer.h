#pragma once
// The Linux dial-up backend: pppd with pptp for mode one (VPN strategies 0-2), pppd under xl2tpd
// for mode two (3-4).
//
// A phone-book entry is a peer file named after the entry in the phone-book folder; its
// credentials go to an owner-only secrets file in the runtime folder, never to a command line,
// an environment variable or a log, and are removed with the entry and at hang-up. A dial writes
// a small options file tying the two together, and starts pppd without a shell (mode one) or
// starts an xl2tpd instance of the call's own and asks it for a call whose pppd reads that file
// (mode two). The connection state comes from the pppd process and its pppN link; a pppd that
// ends before the link came up is reported with the error number of its exit status
// (pppd_exit_codes.h).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialer.h"
#include "platform/linux/child_process.h"
#include "platform/linux/server_lookups.h"
#include "platform/linux/xl2tpd_daemon.h"
#include "platform/settings_store.h"

namespace tarvo {

class Scheduler;

struct PppdDialerSettings {
  std::filesystem::path pppd = "/usr/sbin/pppd";
  std::filesystem::path pptp = "/usr/sbin/pptp";
  std::filesystem::path xl2tpd = "/usr/sbin/xl2tpd";
  // Peer files, one per entry.
  std::filesystem::path phoneBookDir = DefaultPhoneBookDir();
  // Secrets, dial options and the L2TP daemons' files: root only, and on a memory file system
  // by default so that credentials never reach a disk. xl2tpd cuts longer paths, so L2TP dials
  // need a folder of at most about 65 characters.
  std::filesystem::path runtimeDir = DefaultRuntimeDir();

  // <per-machine state folder>/phonebook.
  static std::filesystem::path DefaultPhoneBookDir();
  // $TARVO_RUNTIME_DIR or /run/tarvovpnclient.
  static std::filesystem::path DefaultRuntimeDir();
};

// Where this machine's dial-up programs are: string values "pppd", "pptp" and "xl2tpd" of the
// per-machine key below replace the usual paths (/usr/sbin/...). Only absolute paths are taken;
// other values are ignored. The per-machine settings are the administrator's (root's) file.
inline constexpr char kDialProgramsKey[] = "\\SOFTWARE\\tarvovpnclient\\programs";
inline constexpr char kPppdProgram[] = "pppd";
inline constexpr char kPptpProgram[] = "pptp";
inline constexpr char kXl2tpdProgram[] = "xl2tpd";
PppdDialerSettings DialerSettingsFrom(SettingsStore& settings);

class PppdDialer : public Dialer {
 public:
  // `scheduler` keeps the caller's timers running while DisconnectEx waits with Events, and
  // receives the answers of LookUpServer; it may be null (LookUpServer then answers at once).
  // Credentials and the files of L2TP daemons left by an earlier run are removed.
  explicit PppdDialer(PppdDialerSettings settings, Scheduler* scheduler = nullptr);
  // Hangs up every connection it dialled, which stops their L2TP daemons.
  ~PppdDialer() override;

  const PppdDialerSettings& Settings() const { return settings_; }
  // The L2TP daemon of a mode-two connection; null for another handle.
  Xl2tpdDaemon* L2tpDaemonOf(RasHandle handle);
  // The folder of the L2TP daemon of the mode-two connection of that handle.
  std::filesystem::path L2tpFolder(RasHandle handle) const;

  std::filesystem::path EntryFile(const std::string& entryName) const;
  std::filesystem::path SecretsFile(const std::string& entryName) const;
  std::filesystem::path DialFile(const std::string& entryName) const;
  // The pppN interface of a connection; empty for an unknown handle.
  std::string LinkName(RasHandle handle) const;

  int PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) override;
  int PutDialProps(const std::string& entryName, const EntryProperties& entry) override;
  int GetDialParams(const std::string& entryName, DialParams& params) override;
  int GetEntryProperties(const std::string& entryName, EntryProperties& entry) override;
  int ValidateName(const std::string& entryName) override;
  int DeletePhonebook(const std::string& entryName) override;
  int ConnectEx(const DialParams& params, RasHandle& ConnHandle) override;
  std::string StatusStr(int error) override;
  int GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) override;
  int DisconnectEx(RasHandle ConnHandle, int SubEntry, int WaitMs, bool Events) override;
  int GetConnection(ActiveConnection& connection) override;
  std::string CredentialsLocation(const std::string& entryName) override;
  void LookUpServer(const std::string& server, ServerLookupDone done) override;
  std::vector<StartedProcess> TakeStartedProcesses() override;
  bool EndStartedProcess(const StartedProcess& process) override;

 protected:
  bool ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) override;
  std::optional<int> RefreshState(RasHandle handle) override;

 private:
  struct Connection {
    RasHandle handle = 0;
    std::string entryName;
    bool l2tp = false;
    int unit = 0;
    std::string ifname;
    std::filesystem::path dialFile, secretsFile;
    std::optional<ChildProcess> pppd;        // mode one: our child
    std::unique_ptr<Xl2tpdDaemon> daemon;    // mode two: the call's daemon
    std::optional<WatchedProcess> l2tpPppd;  // mode two: the daemon's child, once seen
    bool seenUp = false;
    std::optional<int> endState;  // kRasDisconnected or the dial's error number, once ended
  };

  int Refresh(Connection& connection);
  std::optional<int> EndOfPptpDial(Connection& connection);
  std::optional<int> EndOfL2tpDial(Connection& connection);
  Connection* Find(RasHandle handle);
  bool WriteDialFile(const Connection& connection, const std::filesystem::path& pptpProgram,
                     const std::string& server);
  int StartPptp(Connection& connection, const std::string& server);
  int StartL2tp(Connection& connection, const std::string& server);
  void PurgeLeftovers();

  PppdDialerSettings settings_;
  Scheduler* scheduler_;
  ServerLookups lookups_;
  std::map<RasHandle, Connection> connections_;
  RasHandle nextHandle_ = 1;
  void NoteStarted(pid_t pid);
  std::vector<StartedProcess> started_;  // not yet taken by TakeStartedProcesses
};

}  // namespace tarvo
