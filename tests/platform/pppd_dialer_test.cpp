// The pppd backend against the stand-in pppd, pptp and xl2tpd (tests/standins), inside network
// namespaces of the tests' own: real TUN links, real netlink, real processes and signals.
#include "platform/linux/pppd_dialer.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/ppp_link.h"
#include "platform/sim/virtual_scheduler.h"
#include "support/netns.h"
#include "support/standins.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntry = "0305789045";
constexpr const char* kUser = "TARVOPREF3\\player1";
// Quotes, backslashes, spaces, a comment sign and non-ASCII text must reach pppd unchanged.
constexpr const char* kPassword = "s3cr\"et \\pass#word 密码";
constexpr int kDialTimeoutMs = 5000;

unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PppdDialerTest : public ::testing::Test {
 protected:
  static EntryProperties LineEntry(const std::string& server, int strategy = kVpnPptpFirst) {
    EntryProperties e = EntryProperties::Defaults();
    e.DeviceName = strategy == kVpnL2tpOnly ? "WAN Miniport (L2TP)" : "WAN Miniport (PPTP)";
    e.DeviceType = "vpn";
    e.VpnStrategy = strategy;
    e.LocalPhoneNumber = server;
    e.UserName = kUser;
    e.Password = kPassword;
    e.EncryptionType = kEncryptOptional;
    e.bRequireDataEncryption = e.bRequirePAP = e.bRequireCHAP = true;
    e.bRequireMsCHAP = e.bRequireMsCHAP2 = e.bSoftwareCompression = e.bCustom = true;
    e.PType = kTypeVpn;
    return e;
  }

  // Writes the entry and its credentials and starts the dial, as the connect sequence does.
  RasHandle Dial(PppdDialer& dialer, const std::string& server = "203.0.113.7",
                 int strategy = kVpnPptpFirst, const std::string& name = kEntry) {
    EntryProperties entry = LineEntry(server, strategy);
    EXPECT_EQ(dialer.PutAllEntryProps(name, entry), 0);
    EXPECT_EQ(dialer.PutDialProps(name, entry), 0);
    DialParams params;
    EXPECT_EQ(dialer.GetDialParams(name, params), 0);
    EXPECT_EQ(params.UserName, kUser);
    RasHandle handle = 0;
    EXPECT_EQ(dialer.ConnectEx(params, handle), 0);
    EXPECT_NE(handle, 0u);
    return handle;
  }

  // Polls ConnectState as the engine's timers do until the dial has a verdict.
  static int Verdict(PppdDialer& dialer, std::vector<int>* seen = nullptr) {
    int state = kRasNoState;
    WaitUntil(
        [&] {
          state = dialer.ConnectState();
          if (seen && (seen->empty() || seen->back() != state)) seen->push_back(state);
          return state == kRasConnected || state == kRasDisconnected || IsDialError(state);
        },
        kDialTimeoutMs, nullptr);
    return state;
  }

  // Every file under the test's folder whose content holds `text`.
  std::vector<fs::path> FilesHolding(const std::string& text) const {
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
      if (!item.is_regular_file()) continue;
      if (Contains(testing::ReadFile(item.path()), text)) found.push_back(item.path());
    }
    return found;
  }

  static std::string ProcFile(pid_t pid, const char* name) {
    std::string text = testing::ReadFile("/proc/" + std::to_string(pid) + "/" + name);
    for (char& c : text)
      if (c == '\0') c = ' ';
    return text;
  }

  std::string Reports(const std::string& program) const {
    std::string all;
    for (const auto& item : fs::directory_iterator(dir / "reports"))
      if (item.path().filename().string().rfind(program + ".", 0) == 0)
        all += testing::ReadFile(item.path());
    return all;
  }

  static void SendUdp(const char* to, int datagrams, int ipBytes) {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    ::inet_pton(AF_INET, to, &target.sin_addr);
    std::string payload(static_cast<std::size_t>(ipBytes - 28), 'x');
    for (int i = 0; i < datagrams; ++i)
      ::sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target);
    ::close(s);
  }

  testing::TempDir dir;
  testing::StandinEnvironment standins{dir / "reports", kPassword};
  PppdDialerSettings settings = testing::StandinDialerSettings(dir.path());
};

TEST_F(PppdDialerTest, EntryAndSecretsFilesAreWrittenApartAndRemovedWithTheEntry) {
  PppdDialer dialer(settings);
  EntryProperties entry = LineEntry("vpn.example.com");
  EXPECT_EQ(dialer.ValidateName(kEntry), 0);
  ASSERT_EQ(dialer.PutAllEntryProps(kEntry, entry), 0);
  ASSERT_EQ(dialer.PutDialProps(kEntry, entry), 0);
  EXPECT_EQ(dialer.ValidateName(kEntry), kErrorAlreadyExists);

  fs::path entryFile = dialer.EntryFile(kEntry), secretsFile = dialer.SecretsFile(kEntry);
  EXPECT_EQ(entryFile, dir / "phonebook" / kEntry);
  EXPECT_EQ(Mode(entryFile), 0644u);
  EXPECT_EQ(Mode(secretsFile), 0600u);
  EXPECT_EQ(Mode(secretsFile.parent_path()), 0700u);
  EXPECT_EQ(FilesHolding("s3cr"), std::vector<fs::path>{secretsFile});
  EXPECT_EQ(FilesHolding("player1"), std::vector<fs::path>{secretsFile});

  EntryProperties read;
  ASSERT_EQ(dialer.GetEntryProperties(kEntry, read), 0);
  EXPECT_EQ(read.PhoneCanonical, "vpn.example.com");
  EXPECT_EQ(read.VpnStrategy, kVpnPptpFirst);
  EXPECT_TRUE(read.UserName.empty() && read.Password.empty());

  EXPECT_EQ(dialer.DeletePhonebook(kEntry), 0);
  EXPECT_FALSE(fs::exists(entryFile));
  EXPECT_FALSE(fs::exists(secretsFile));
  EXPECT_EQ(dialer.DeletePhonebook(kEntry), kErrorCannotFindPhonebookEntry);
  EXPECT_EQ(dialer.ValidateName(kEntry), 0);
  EXPECT_EQ(dialer.GetEntryProperties(kEntry, read), kErrorCannotFindPhonebookEntry);
}

TEST_F(PppdDialerTest, RefusesBadNamesServersAndCredentialsWritingNothing) {
  PppdDialer dialer(settings);
  for (const char* name : {"", "12a", "../etc", "1/2", "1 2"}) {
    EXPECT_EQ(dialer.PutAllEntryProps(name, LineEntry("1.2.3.4")), kErrorInvalidName) << name;
    EXPECT_EQ(dialer.ValidateName(name), kErrorInvalidName) << name;
  }
  for (const char* server : {"1.2.3.4;reboot", "1.2.3.4 --x", "$(id)", "256.1.1.1", "", "a b"})
    EXPECT_EQ(dialer.PutAllEntryProps(kEntry, LineEntry(server)), kErrorInvalidParameter) << server;
  EXPECT_FALSE(fs::exists(dialer.EntryFile(kEntry)));

  EXPECT_EQ(dialer.PutDialProps(kEntry, LineEntry("1.2.3.4")), kErrorCannotFindPhonebookEntry);
  ASSERT_EQ(dialer.PutAllEntryProps(kEntry, LineEntry("1.2.3.4")), 0);
  EntryProperties entry = LineEntry("1.2.3.4");
  entry.Password = "two\nlines";
  EXPECT_EQ(dialer.PutDialProps(kEntry, entry), kErrorInvalidParameter);
  EXPECT_FALSE(fs::exists(dialer.SecretsFile(kEntry)));
}

TEST_F(PppdDialerTest, PptpDialComesUpWithAddressCountersAndNoPasswordInTheOpen) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_RX_BYTES", "3000", 1);
    PppdDialer dialer(settings);
    RasHandle handle = Dial(dialer);
    std::vector<int> seen;
    ASSERT_EQ(Verdict(dialer, &seen), kRasConnected);
    EXPECT_EQ(seen, (std::vector<int>{kRasConnectDevice, kRasAuthenticate, kRasConnected}));
    EXPECT_EQ(dialer.GetMessText(), "Connected/Online");
    EXPECT_EQ(dialer.LinkName(handle), "ppp0");

    ProtocolInfo info;
    ASSERT_EQ(dialer.GetProtocolEx(handle, info), 0);
    EXPECT_EQ(info.ClientIP, "10.64.0.2");
    EXPECT_EQ(info.ServerIP, "10.64.0.1");
    ActiveConnection active;
    dialer.GetConnection(active);
    EXPECT_EQ(active.CurConnName, kEntry);
    EXPECT_EQ(active.CurRasConn, handle);

    SendUdp("10.64.0.1", 5, 1000);
    dialer.SetPerfRasConn(1, handle);
    WaitUntil([&] { return dialer.GetPerfStats() == 0 && dialer.PerfXmitCur(0) >= 5000; }, 2000,
              nullptr);  // the queue may send a moment later
    EXPECT_EQ(dialer.PerfRecvCur(0), 3000u);
    EXPECT_EQ(dialer.PerfXmitCur(0), 5000u);

    // pptp ran as pppd's pty with the bare address; no credential on any command line or in
    // any environment, and in no file but the secrets file.
    auto pppd = WatchedProcess::FindByArgument(dialer.DialFile(kEntry).native());
    auto pptp = WatchedProcess::FindByArgument("--nolaunchpppd");
    ASSERT_TRUE(pppd && pptp);
    EXPECT_EQ(ProcFile(pptp->Pid(), "cmdline"),
              settings.pptp.native() + " 203.0.113.7 --nolaunchpppd ");
    for (pid_t pid : {pppd->Pid(), pptp->Pid()})
      for (const char* file : {"cmdline", "environ"}) {
        EXPECT_FALSE(Contains(ProcFile(pid, file), "s3cr")) << file;
        EXPECT_FALSE(Contains(ProcFile(pid, file), "player1")) << file;
      }
    EXPECT_TRUE(Contains(Reports("pppd"), "credentials_safe=1"));
    EXPECT_EQ(FilesHolding("s3cr"), std::vector<fs::path>{dialer.SecretsFile(kEntry)});

    // The engine deletes the entry once the link is up; the link stays.
    EXPECT_EQ(dialer.DeletePhonebook(kEntry), 0);
    EXPECT_EQ(dialer.ConnectState(), kRasConnected);
    EXPECT_TRUE(FilesHolding("s3cr").empty());

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "pppd ends on SIGTERM without waiting for SIGKILL";
    EXPECT_FALSE(pppd->Running());
    EXPECT_FALSE(ReadPppLink("ppp0"));
    EXPECT_EQ(dialer.ConnectState(), kRasNoState);
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));
    EXPECT_EQ(dialer.GetProtocolEx(handle, info), kRasNoState);
  });
}

TEST_F(PppdDialerTest, HostNameIsResolvedBeforeItReachesThePtyCommand) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    Dial(dialer, "localhost");
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    EXPECT_TRUE(Contains(Reports("pptp"), "arg=127.0.0.1\n"));
  });
}

TEST_F(PppdDialerTest, PppdExitStatusesBecomeTheMonitorsErrorNumbers) {
  TARVO_IN_NETNS({
    struct Case {
      const char* scenario;
      int error;
    } cases[] = {
        {"exit:19", kErrorAuthenticationFailure}, {"exit:9", kErrorVpnServerUnreachable},
        {"exit:10", kErrorNoProtocols},           {"exit:11", kErrorServerNotAuthenticated},
        {"exit:2", kErrorPortNotAvailable},       {"exit:0", kErrorPortDisconnected},
        {"exit:5", kErrorUserDisconnection},      {"exit:17", kErrorLoopbackDetected}};
    PppdDialer dialer(settings);
    for (const auto& c : cases) {
      ::setenv("TARVO_STANDIN_PPPD", c.scenario, 1);
      RasHandle handle = Dial(dialer);
      EXPECT_EQ(Verdict(dialer), c.error) << c.scenario;
      EXPECT_EQ(dialer.GetMessText(), dialer.StatusStr(c.error));
      EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, false), 0);
    }
    ::unsetenv("TARVO_STANDIN_PPPD");

    ::setenv("TARVO_STANDIN_PASSWORD_HEX", testing::StandinPasswordHex("another password").c_str(),
             1);
    Dial(dialer);
    EXPECT_EQ(Verdict(dialer), kErrorAuthenticationFailure) << "the server refused the password";

    ::setenv("TARVO_STANDIN_PASSWORD_HEX", testing::StandinPasswordHex(kPassword).c_str(), 1);
    ::setenv("TARVO_STANDIN_PPTP", "fail", 1);
    RasHandle handle = Dial(dialer, "203.0.113.7", kVpnPptpFirst, "2");
    EXPECT_EQ(Verdict(dialer), kErrorVpnServerUnreachable) << "pptp could not reach the server";
    dialer.DisconnectEx(handle, 0, 3000, false);
  });
}

TEST_F(PppdDialerTest, LinkThatEndsAfterComingUpIsADrop) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_PPPD", "up-then-exit:15:500", 1);
    PppdDialer dialer(settings);
    RasHandle handle = Dial(dialer);
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    EXPECT_TRUE(
        WaitUntil([&] { return dialer.ConnectState() != kRasConnected; }, kDialTimeoutMs, nullptr));
    EXPECT_EQ(dialer.ConnectState(), kRasDisconnected);
    EXPECT_EQ(dialer.CurrentStatusEx(handle, 0), 0);
    EXPECT_EQ(dialer.ConnectState(), kRasDisconnected) << "the drop stays until the hang-up";
    ActiveConnection active;
    dialer.GetConnection(active);
    EXPECT_EQ(active.CurRasConn, 0u);
  });
}

TEST_F(PppdDialerTest, HangUpKillsAPppdDeafToSigtermAfterWaitMsWhileTimersRun) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_PPPD", "ignore-term", 1);
    VirtualScheduler scheduler;
    int ticks = 0;
    auto timer = scheduler.CreateTimer("linkStatus", 50, [&] { ++ticks; });
    timer->Start();
    PppdDialer dialer(settings, &scheduler);
    RasHandle handle = Dial(dialer);
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    auto pppd = WatchedProcess::FindByArgument(dialer.DialFile(kEntry).native());
    ASSERT_TRUE(pppd);

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dialer.DisconnectEx(handle, 0, 600, true), 0);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(600));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_FALSE(pppd->Running());
    EXPECT_GE(ticks, 5) << "the caller's timers ran during the wait";
    EXPECT_FALSE(ReadPppLink("ppp0"));
  });
}

TEST_F(PppdDialerTest, SecondLinkGetsTheNextInterfaceAndTheSameEntryIsNotDialledTwice) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    RasHandle first = Dial(dialer, "203.0.113.7", kVpnPptpFirst, "1");
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    DialParams params;
    dialer.GetDialParams("1", params);
    RasHandle again = 0;
    EXPECT_EQ(dialer.ConnectEx(params, again), kErrorDialAlreadyInProgress);
    RasHandle second = Dial(dialer, "203.0.113.8", kVpnPptpFirst, "2");
    EXPECT_EQ(dialer.LinkName(first), "ppp0");
    EXPECT_EQ(dialer.LinkName(second), "ppp1");
  });
}

TEST_F(PppdDialerTest, L2tpDialRunsADaemonOfItsOwnAndItsPppdReadsTheSameFiles) {
  TARVO_IN_NETNS({
    std::vector<fs::path> controlFiles;
    {
      PppdDialer dialer(settings);
      RasHandle handle = Dial(dialer, "203.0.113.9", kVpnL2tpOnly);
      ASSERT_EQ(Verdict(dialer), kRasConnected);
      ProtocolInfo info;
      ASSERT_EQ(dialer.GetProtocolEx(handle, info), 0);
      EXPECT_EQ(info.ClientIP, "10.64.0.2");
      ASSERT_TRUE(dialer.L2tpDaemonOf(handle));
      fs::path control = dialer.L2tpDaemonOf(handle)->ControlFile();
      EXPECT_EQ(control.parent_path(), dialer.L2tpFolder(handle));

      std::string commands = Reports("xl2tpd");
      EXPECT_TRUE(
          Contains(commands, "command=a " + std::string(kEntry) +
                                 " lns=203.0.113.9;pppoptfile=" + dialer.DialFile(kEntry).native()))
          << commands;
      EXPECT_TRUE(Contains(commands, "command=c " + std::string(kEntry) + "\n"));
      EXPECT_FALSE(Contains(commands, "credentials_on_control"));
      EXPECT_TRUE(Contains(Reports("pppd"), "credentials_safe=1"));
      EXPECT_EQ(FilesHolding("s3cr"), std::vector<fs::path>{dialer.SecretsFile(kEntry)});

      auto pppd = WatchedProcess::FindByArgument(dialer.DialFile(kEntry).native());
      ASSERT_TRUE(pppd);
      EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, false), 0);
      EXPECT_TRUE(WaitUntil([&] { return !pppd->Running(); }, 2000, nullptr));
      EXPECT_TRUE(Contains(Reports("xl2tpd"), "command=r " + std::string(kEntry)));
      EXPECT_FALSE(WatchedProcess::FindByArgument(control.native()))
          << "the call's daemon ends with the call";
      EXPECT_FALSE(fs::exists(control.parent_path()));

      // Each dial starts its daemon, whose pppd sees the daemon's environment.
      ::setenv("TARVO_STANDIN_PPPD", "exit:19", 1);
      handle = Dial(dialer, "203.0.113.9", kVpnL2tpOnly, "2");
      EXPECT_EQ(Verdict(dialer), kErrorAuthenticationFailure);
      ::unsetenv("TARVO_STANDIN_PPPD");

      ::setenv("TARVO_STANDIN_XL2TPD", "noanswer", 1);
      RasHandle silent = Dial(dialer, "203.0.113.9", kVpnL2tpOnly, "3");
      EXPECT_EQ(Verdict(dialer), kErrorVpnServerUnreachable);
      for (RasHandle live : {handle, silent})
        if (Xl2tpdDaemon* daemon = dialer.L2tpDaemonOf(live))
          controlFiles.push_back(daemon->ControlFile());
      EXPECT_EQ(controlFiles.size(), 2u) << "the ended calls keep their daemons until hung up";
    }
    for (const fs::path& control : controlFiles)
      EXPECT_FALSE(WatchedProcess::FindByArgument(control.native()))
          << "the daemons are stopped with the dialer";
  });
}

// The log of an L2TP call tells of that call alone: the pppd exit of a call hung up a moment ago,
// logged late, never ends the next dial.
TEST_F(PppdDialerTest, AnEarlierCallsEndNeverEndsTheNextL2tpDial) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    RasHandle first = Dial(dialer, "203.0.113.9", kVpnL2tpOnly, "1");
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    // The next dial starts while the first call's pppd is still on its way out.
    ::setenv("TARVO_STANDIN_UP_DELAY_MS", "1500", 1);
    RasHandle second = Dial(dialer, "203.0.113.10", kVpnL2tpOnly, "2");
    EXPECT_EQ(dialer.DisconnectEx(first, 0, 3000, false), 0);
    EXPECT_EQ(dialer.CurrentStatusEx(second, 0), 0);
    EXPECT_EQ(Verdict(dialer), kRasConnected) << dialer.GetMessText();
    dialer.DisconnectEx(second, 0, 3000, false);
  });
}

TEST_F(PppdDialerTest, CredentialsLeftByAnEarlierRunAreRemovedAtStart) {
  fs::path secrets;
  {
    // A run that ends without hanging up or deleting its entry, as a crash would.
    PppdDialer dialer(settings);
    EntryProperties entry = LineEntry("1.2.3.4");
    ASSERT_EQ(dialer.PutAllEntryProps(kEntry, entry), 0);
    ASSERT_EQ(dialer.PutDialProps(kEntry, entry), 0);
    secrets = dialer.SecretsFile(kEntry);
  }
  ASSERT_TRUE(fs::exists(secrets));
  PppdDialer restarted(settings);
  EXPECT_FALSE(fs::exists(secrets));
}

// At its start the dialer clears the folders of L2TP daemons that no longer run, stops one left
// under its own process id by an earlier run, and leaves the daemon of another running instance
// of the client (and its link) alone.
TEST_F(PppdDialerTest, L2tpDaemonFoldersLeftByEarlierRunsAreClearedAtStart) {
  fs::path l2tp = settings.runtimeDir / "l2tp";
  Xl2tpdDaemon otherInstance(settings.xl2tpd, l2tp / "4000000-1");
  Xl2tpdDaemon earlierRunOfOurId(settings.xl2tpd, l2tp / (std::to_string(::getpid()) + "-3"));
  ASSERT_EQ(otherInstance.EnsureRunning(), L2tpDaemonStart::Started);
  ASSERT_EQ(earlierRunOfOurId.EnsureRunning(), L2tpDaemonStart::Started);
  fs::create_directories(l2tp / "123-4");
  testing::WriteFile(l2tp / "123-4" / "xl2tpd.log", "a call of a run long gone\n");

  PppdDialer dialer(settings);
  EXPECT_TRUE(otherInstance.Running());
  EXPECT_TRUE(fs::exists(otherInstance.ControlFile()));
  EXPECT_TRUE(WaitUntil([&] { return !earlierRunOfOurId.Running(); }, 3000, nullptr));
  EXPECT_FALSE(fs::exists(earlierRunOfOurId.Folder()));
  EXPECT_FALSE(fs::exists(l2tp / "123-4"));
}

TEST_F(PppdDialerTest, MissingProgramsFailTheDialAtOnce) {
  TARVO_IN_NETNS({
    settings.pppd = dir / "no-such-pppd";
    PppdDialer dialer(settings);
    EntryProperties entry = LineEntry("1.2.3.4");
    dialer.PutAllEntryProps(kEntry, entry);
    dialer.PutDialProps(kEntry, entry);
    DialParams params{kEntry, kUser};
    RasHandle handle = 0;
    EXPECT_EQ(dialer.ConnectEx(params, handle), kErrorPortNotAvailable);
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));

    EXPECT_EQ(dialer.PutAllEntryProps("5", LineEntry("no-such-host.invalid")), 0);
    EXPECT_EQ(dialer.PutDialProps("5", LineEntry("no-such-host.invalid")), 0);
    params.EntryName = "5";
    EXPECT_EQ(dialer.ConnectEx(params, handle), kErrorServerNameNotResolved);
  });
}

TEST_F(PppdDialerTest, DialRefusalsNameTheirCause) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    // Credentials gone between the entry and the dial (removed by hand, or by a fresh start).
    EntryProperties entry = LineEntry("1.2.3.4");
    ASSERT_EQ(dialer.PutAllEntryProps(kEntry, entry), 0);
    ASSERT_EQ(dialer.PutDialProps(kEntry, entry), 0);
    fs::remove(dialer.SecretsFile(kEntry));
    DialParams params{kEntry, kUser};
    RasHandle handle = 0;
    EXPECT_EQ(dialer.ConnectEx(params, handle), kErrorStoredCredentialsMissing)
        << "not the server's refusal of the password (691)";
    EXPECT_EQ(dialer.CredentialsLocation(kEntry), dialer.SecretsFile(kEntry).native());

    // A runtime folder whose files xl2tpd would cut short.
    PppdDialerSettings longFolder = settings;
    longFolder.runtimeDir = dir / std::string(70, 'r');
    PppdDialer l2tpDialer(longFolder);
    entry = LineEntry("203.0.113.9", kVpnL2tpOnly);
    ASSERT_EQ(l2tpDialer.PutAllEntryProps("2", entry), 0);
    ASSERT_EQ(l2tpDialer.PutDialProps("2", entry), 0);
    params.EntryName = "2";
    EXPECT_EQ(l2tpDialer.ConnectEx(params, handle), kErrorRuntimeFolderTooLong);
    EXPECT_TRUE(
        Contains(l2tpDialer.StatusStr(kErrorRuntimeFolderTooLong), longFolder.runtimeDir.native()));
    EXPECT_FALSE(fs::exists(longFolder.runtimeDir / "l2tp")) << "no daemon was started";
    EXPECT_EQ(handle, 0u);
  });
}

// The hang-up waits with the caller's timers running. A timer that looks at the link then must
// find no dial error to act on, and a hang-up of the same handle from it must leave the outer
// hang-up nothing to trip over.
TEST_F(PppdDialerTest, HangUpReenteredFromATimerTickIsSafe) {
  TARVO_IN_NETNS({
    VirtualScheduler scheduler;
    PppdDialer dialer(settings, &scheduler);
    RasHandle handle = Dial(dialer);
    ASSERT_EQ(Verdict(dialer), kRasConnected);
    std::vector<int> statesSeen;
    int innerHangUps = 0;
    auto timer = scheduler.CreateTimer("linkStatus", 1, [&] {
      dialer.CurrentStatusEx(handle, 0);
      statesSeen.push_back(dialer.ConnectState());
      // What the failed-dial path of the monitor does on a dial error.
      if (IsDialError(statesSeen.back()) || statesSeen.size() == 1) {
        ++innerHangUps;
        EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
      }
    });
    timer->Start();
    EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, true), 0);
    timer->Stop();
    ASSERT_FALSE(statesSeen.empty()) << "the timer ran during the hang-up";
    for (int state : statesSeen) EXPECT_EQ(state, kRasNoState);
    EXPECT_EQ(innerHangUps, 1);
    EXPECT_EQ(dialer.ConnectState(), kRasNoState);
    EXPECT_FALSE(ReadPppLink("ppp0"));
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));
  });
}

// The real xl2tpd against a server that never answers (a socket in the test's namespace that
// reads and stays silent): the daemon gives the tunnel up within its retries, and the dial ends
// with 800 well inside the connection monitor's 17-second check. No kernel PPP is needed, as no
// pppd is ever started.
TEST_F(PppdDialerTest, RealXl2tpdEndsTheDialToASilentServerWith800) {
  const char* realXl2tpd = "/usr/sbin/xl2tpd";
  if (::access(realXl2tpd, X_OK) != 0) GTEST_SKIP() << "xl2tpd is not installed";
  TARVO_IN_NETNS({
    int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(1701);
    ::inet_pton(AF_INET, "127.0.0.2", &server.sin_addr);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);

    settings.xl2tpd = realXl2tpd;
    PppdDialer dialer(settings);
    auto started = std::chrono::steady_clock::now();
    RasHandle handle = Dial(dialer, "127.0.0.2", kVpnL2tpOnly);
    ASSERT_TRUE(dialer.L2tpDaemonOf(handle));
    fs::path log = dialer.L2tpDaemonOf(handle)->LogFile();
    int state = kRasNoState;
    WaitUntil(
        [&] {
          state = dialer.ConnectState();
          return state == kRasConnected || state == kRasDisconnected || IsDialError(state);
        },
        16000, nullptr);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(state, kErrorVpnServerUnreachable) << testing::ReadFile(log);
    EXPECT_LT(took, std::chrono::seconds(12)) << "the monitor's 17-second check would come first";
    EXPECT_TRUE(Contains(testing::ReadFile(log), "Maximum retries exceeded for tunnel"))
        << testing::ReadFile(log);

    int datagrams = 0;
    char buffer[2048];
    while (::recv(silent, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++datagrams;
    EXPECT_GE(datagrams, 2) << "the tunnel's request and its retries reached the server";
    ::close(silent);
    EXPECT_EQ(dialer.DisconnectEx(handle, 0, 3000, false), 0);
  });
}

}  // namespace
}  // namespace tarvo
