#pragma once
// The Linux dial-up backend: pppd with pptp for PPTP profiles, pppd under xl2tpd for L2TP ones.
//
// A link profile is a peer file named after the profile in the phone-book folder; its
// credentials go to an owner-only secrets file in the runtime folder, never to a command line,
// an environment variable or a log, and are removed with the profile and at hang-up. A dial
// writes a small options file tying the two together, and starts pppd without a shell (PPTP) or
// starts an xl2tpd instance of the call's own and asks it for a call whose pppd reads that file
// (L2TP). A link's phase comes from the pppd process and its pppN link; a pppd that ends before
// the link came up is reported with the failure of its exit status (pppd_exit_codes.h).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialer.h"
#include "platform/linux/child_process.h"
#include "platform/server_lookups.h"
#include "platform/linux/xl2tpd_daemon.h"
#include "platform/settings_store.h"

namespace tarvo {

class Scheduler;

struct PppdDialerSettings {
  std::filesystem::path pppd = "/usr/sbin/pppd";
  std::filesystem::path pptp = "/usr/sbin/pptp";
  std::filesystem::path xl2tpd = "/usr/sbin/xl2tpd";
  // Peer files, one per profile.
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
  // `scheduler` keeps the caller's timers running while HangUp waits with them, and
  // receives the answers of LookUpServer; it may be null (LookUpServer then answers at once).
  // Credentials and the files of L2TP daemons left by an earlier run are removed.
  explicit PppdDialer(PppdDialerSettings settings, Scheduler* scheduler = nullptr);
  // Hangs up every link it dialled, which stops their L2TP daemons.
  ~PppdDialer() override;

  const PppdDialerSettings& Settings() const { return settings_; }
  // The L2TP daemon of an L2TP link; null for another link.
  Xl2tpdDaemon* L2tpDaemonOf(LinkId link);
  // The folder of the L2TP daemon of the L2TP link of that id.
  std::filesystem::path L2tpFolder(LinkId link) const;

  std::filesystem::path PeerFile(const std::string& profileName) const;
  std::filesystem::path SecretsFile(const std::string& profileName) const;
  std::filesystem::path DialFile(const std::string& profileName) const;
  // The pppN interface of a link; empty for an unknown one.
  std::string LinkName(LinkId link) const;

  DialError SaveProfile(const std::string& name, const LinkProfile& profile) override;
  std::optional<LinkProfile> LoadProfile(const std::string& name) override;
  DialError DeleteProfile(const std::string& name) override;
  std::string CredentialsLocation(const std::string& name) override;
  std::string DescribeFailure(DialError error) const override;
  DialError Dial(const std::string& profileName, LinkId& link) override;
  LinkState State(LinkId link) override;
  std::optional<LinkAddresses> Addresses(LinkId link) override;
  std::optional<LinkTraffic> Traffic(LinkId link) override;
  DialError HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) override;
  std::optional<ActiveLink> FirstActiveLink() override;
  void LookUpServer(const std::string& server, ServerLookupDone done) override;
  std::vector<StartedProcess> TakeStartedProcesses() override;
  bool EndStartedProcess(const StartedProcess& process) override;

 private:
  struct Connection {
    LinkId link = 0;
    std::string profileName;
    bool l2tp = false;
    int unit = 0;
    std::string ifname;
    std::filesystem::path dialFile, secretsFile;
    std::optional<ChildProcess> pppd;        // mode one: our child
    std::unique_ptr<Xl2tpdDaemon> daemon;    // mode two: the call's daemon
    std::optional<WatchedProcess> l2tpPppd;  // mode two: the daemon's child, once seen
    bool seenUp = false;
    std::optional<LinkState> endState;  // Ended, or Failed with the dial's failure, once ended
  };

  LinkState Refresh(Connection& connection);
  std::optional<LinkState> EndOfPptpDial(Connection& connection);
  std::optional<LinkState> EndOfL2tpDial(Connection& connection);
  Connection* Find(LinkId link);
  bool WriteDialFile(const Connection& connection, const std::filesystem::path& pptpProgram,
                     const std::string& server);
  DialError StartPptp(Connection& connection, const std::string& server);
  DialError StartL2tp(Connection& connection, const std::string& server);
  void PurgeLeftovers();

  PppdDialerSettings settings_;
  Scheduler* scheduler_;
  ServerLookups lookups_;
  std::map<LinkId, Connection> connections_;
  LinkId nextLink_ = 1;
  void NoteStarted(pid_t pid);
  std::vector<StartedProcess> started_;  // not yet taken by TakeStartedProcesses
};

}  // namespace tarvo
