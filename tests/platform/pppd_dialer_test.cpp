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
using namespace std::chrono_literals;

// The profile name of most dials; the peer file is written under phonebook with this name.
constexpr const char* kEntry = "0305789045";
constexpr const char* kUser = "TARVOPREF3\\player1";
// Quotes, backslashes, spaces, a comment sign and non-ASCII text must reach pppd unchanged.
constexpr const char* kPassword = "s3cr\"et \\pass#word 密码";
// The bound, in milliseconds, on waiting for a dial's verdict and for the drop after Up.
constexpr int kDialTimeoutMs = 5000;

// Permission bits of the path itself, since lstat does not follow a symbolic link; the mask keeps
// the setuid, setgid and sticky bits and drops the file type.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr LinkState kUp{LinkPhase::Up};
constexpr LinkState kEnded{LinkPhase::Ended};
constexpr LinkState kUnknown{LinkPhase::Unknown};

LinkState FailedWith(DialError failure) {
  return {LinkPhase::Failed, failure};
}

class PppdDialerTest : public ::testing::Test {
 protected:
  // The client's profile of a line, with its credentials.
  static LinkProfile LineProfile(const std::string& server,
                                 TunnelProtocol protocol = TunnelProtocol::Pptp) {
    // Starts from the client's profile for that server and protocol and adds the credentials that
    // every test expects to find in the secrets file alone.
    LinkProfile profile = ClientLinkProfile(server, protocol, true);
    profile.userName = kUser;
    profile.password = kPassword;
    return profile;
  }

  // Saves the profile with its credentials and starts the dial, as the connect sequence does.
  LinkId Dial(PppdDialer& dialer, const std::string& server = "203.0.113.7",
              TunnelProtocol protocol = TunnelProtocol::Pptp, const std::string& name = kEntry) {
    // Each dial saves the profile afresh, checks that the user name reads back, then dials. The
    // link id starts at 0, the value a refused dial leaves.
    EXPECT_EQ(dialer.SaveProfile(name, LineProfile(server, protocol)), DialError::None);
    std::optional<LinkProfile> saved = dialer.LoadProfile(name);
    EXPECT_TRUE(saved && saved->userName == kUser);
    LinkId link = 0;
    EXPECT_EQ(dialer.Dial(name, link), DialError::None);
    EXPECT_NE(link, 0u);
    return link;
  }

  // Polls the link's state as the engine's timers do until the dial has a verdict.
  static LinkState Verdict(PppdDialer& dialer, LinkId link,
                           std::vector<LinkPhase>* seen = nullptr) {
    // Adds a phase to seen only when it differs from the last one added, so polls returning
    // Reaching, Reaching, Authenticating, Up record three phases. WaitUntil's result is ignored:
    // on timeout the last polled state comes back, and the caller's comparison fails on it.
    LinkState state;
    WaitUntil(
        [&] {
          state = dialer.State(link);
          if (seen && (seen->empty() || seen->back() != state.phase)) seen->push_back(state.phase);
          return state.phase == LinkPhase::Up || state.phase == LinkPhase::Ended ||
                 state.phase == LinkPhase::Failed;
        },
        kDialTimeoutMs, nullptr);
    return state;
  }

  // Every file under the test's folder whose content holds `text`.
  std::vector<fs::path> FilesHolding(const std::string& text) const {
    // Searches every regular file under the test folder, which holds the peer and secrets files,
    // so a credential written anywhere there is found.
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
      if (!item.is_regular_file()) continue;
      if (Contains(testing::ReadFile(item.path()), text)) found.push_back(item.path());
    }
    return found;
  }

  // /proc separates cmdline and environ entries with NUL bytes. Turning them into spaces gives one
  // searchable string, with a trailing space after the last argument, as the pptp comparison
  // expects.
  static std::string ProcFile(pid_t pid, const char* name) {
    std::string text = testing::ReadFile("/proc/" + std::to_string(pid) + "/" + name);
    for (char& c : text)
      if (c == '\0') c = ' ';
    return text;
  }

  // Joins the report files whose names start with the program name and a dot, so pppd.1 counts for
  // pppd and pppdx.1 does not.
  std::string Reports(const std::string& program) const {
    std::string all;
    for (const auto& item : fs::directory_iterator(dir / "reports"))
      if (item.path().filename().string().rfind(program + ".", 0) == 0)
        all += testing::ReadFile(item.path());
    return all;
  }

  // ipBytes is the size of the whole IPv4 packet. Taking off 20 header bytes and 8 of UDP, 1000
  // gives a 972-byte payload, and five datagrams make the 5000 sent bytes the counters must show.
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

// The profile lands in two files: the peer file, readable by all, and the secrets file, owner-only
// in an owner-only folder. Because FilesHolding covers the whole test folder, the checks show the
// password and user name reached the secrets file and nothing else. Deleting removes both files,
// and a second delete is refused.
TEST_F(PppdDialerTest, PeerAndSecretsFilesAreWrittenApartAndRemovedWithTheProfile) {
  PppdDialer dialer(settings);
  EXPECT_FALSE(dialer.LoadProfile(kEntry));
  ASSERT_EQ(dialer.SaveProfile(kEntry, LineProfile("vpn.example.com")), DialError::None);
  EXPECT_TRUE(dialer.LoadProfile(kEntry));

  fs::path entryFile = dialer.PeerFile(kEntry), secretsFile = dialer.SecretsFile(kEntry);
  EXPECT_EQ(entryFile, dir / "phonebook" / kEntry);
  EXPECT_EQ(Mode(entryFile), 0644u);
  EXPECT_EQ(Mode(secretsFile), 0600u);
  EXPECT_EQ(Mode(secretsFile.parent_path()), 0700u);
  EXPECT_EQ(FilesHolding("s3cr"), std::vector<fs::path>{secretsFile});
  EXPECT_EQ(FilesHolding("player1"), std::vector<fs::path>{secretsFile});

  std::optional<LinkProfile> read = dialer.LoadProfile(kEntry);
  ASSERT_TRUE(read);
  LinkProfile expected = LineProfile("vpn.example.com");
  expected.password.clear();  // never read back
  EXPECT_EQ(*read, expected) << "the profile reads back as saved, its user name from the secrets";

  EXPECT_EQ(dialer.DeleteProfile(kEntry), DialError::None);
  EXPECT_FALSE(fs::exists(entryFile));
  EXPECT_FALSE(fs::exists(secretsFile));
  EXPECT_EQ(dialer.DeleteProfile(kEntry), DialError::NoSuchProfile);
  EXPECT_FALSE(dialer.LoadProfile(kEntry));
}

// Each refusal comes before any write. Bad names leave no loadable profile, and bad servers or a
// two-line password leave neither file.
TEST_F(PppdDialerTest, RefusesBadNamesServersAndCredentialsWritingNothing) {
  PppdDialer dialer(settings);
  // The refused names hold letters, path separators, parent references or spaces, or are empty.
  for (const char* name : {"", "12a", "../etc", "1/2", "1 2"}) {
    EXPECT_EQ(dialer.SaveProfile(name, LineProfile("1.2.3.4")), DialError::InvalidName) << name;
    EXPECT_FALSE(dialer.LoadProfile(name)) << name;
  }
  // 256 exceeds the 255 an IPv4 octet may hold. The others hold a shell separator, an option, a
  // command substitution or a space, or are empty.
  for (const char* server : {"1.2.3.4;reboot", "1.2.3.4 --x", "$(id)", "256.1.1.1", "", "a b"})
    EXPECT_EQ(dialer.SaveProfile(kEntry, LineProfile(server)), DialError::InvalidProfile) << server;
  EXPECT_FALSE(fs::exists(dialer.PeerFile(kEntry)));

  LinkProfile profile = LineProfile("1.2.3.4");
  profile.password = "two\nlines";
  EXPECT_EQ(dialer.SaveProfile(kEntry, profile), DialError::InvalidProfile);
  EXPECT_FALSE(fs::exists(dialer.PeerFile(kEntry)));
  EXPECT_FALSE(fs::exists(dialer.SecretsFile(kEntry)));
}

TEST_F(PppdDialerTest, PptpDialComesUpWithAddressCountersAndNoPasswordInTheOpen) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_RX_BYTES", "3000", 1);
    PppdDialer dialer(settings);
    LinkId link = Dial(dialer);
    std::vector<LinkPhase> seen;
    ASSERT_EQ(Verdict(dialer, link, &seen), kUp);
    EXPECT_EQ(seen, (std::vector<LinkPhase>{LinkPhase::Reaching, LinkPhase::Authenticating,
                                            LinkPhase::Up}));
    EXPECT_EQ(dialer.LinkName(link), "ppp0");

    std::optional<LinkAddresses> addresses = dialer.Addresses(link);
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->local, "10.64.0.2");
    EXPECT_EQ(addresses->remote, "10.64.0.1");
    std::optional<ActiveLink> active = dialer.FirstActiveLink();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->profileName, kEntry);
    EXPECT_EQ(active->link, link);

    SendUdp("10.64.0.1", 5, 1000);
    std::optional<LinkTraffic> traffic;
    WaitUntil(
        [&] {
          // The counter is polled for up to 2 s, since a single read could catch the queue
          // part-way.
          traffic = dialer.Traffic(link);
          return traffic && traffic->sent >= 5000;
        },
        2000, nullptr);  // the queue may send a moment later
    ASSERT_TRUE(traffic);
    EXPECT_EQ(traffic->received, 3000u);
    EXPECT_EQ(traffic->sent, 5000u);

    // pptp ran as pppd's pty with the bare address; no credential on any command line or in
    // any environment, and in no file but the secrets file.
    auto pppd = WatchedProcess::FindByArgument(dialer.DialFile(kEntry).native());
    auto pptp = WatchedProcess::FindByArgument("--nolaunchpppd");
    ASSERT_TRUE(pppd && pptp);
    EXPECT_EQ(ProcFile(pptp->Pid(), "cmdline"),
              settings.pptp.native() + " 203.0.113.7 --nolaunchpppd ");
    for (pid_t pid : {pppd->Pid(), pptp->Pid()})
      for (const char* file : {"cmdline", "environ"}) {
        // The fragments "s3cr" and "player1" come from the password and the user name; neither may
        // appear in either process's arguments or environment.
        EXPECT_FALSE(Contains(ProcFile(pid, file), "s3cr")) << file;
        EXPECT_FALSE(Contains(ProcFile(pid, file), "player1")) << file;
      }
    EXPECT_TRUE(Contains(Reports("pppd"), "credentials_safe=1"));
    EXPECT_EQ(FilesHolding("s3cr"), std::vector<fs::path>{dialer.SecretsFile(kEntry)});

    // The engine deletes the profile once the link is up; the link stays.
    EXPECT_EQ(dialer.DeleteProfile(kEntry), DialError::None);
    EXPECT_EQ(dialer.State(link), kUp);
    EXPECT_TRUE(FilesHolding("s3cr").empty());

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "pppd ends on SIGTERM without waiting for SIGKILL";
    EXPECT_FALSE(pppd->Running());
    EXPECT_FALSE(ReadPppLink("ppp0"));
    EXPECT_EQ(dialer.State(link), kUnknown);
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));
    EXPECT_FALSE(dialer.Addresses(link));
    EXPECT_FALSE(dialer.Traffic(link));
  });
}

TEST_F(PppdDialerTest, HostNameIsResolvedBeforeItReachesThePtyCommand) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    LinkId link = Dial(dialer, "localhost");
    ASSERT_EQ(Verdict(dialer, link), kUp);
    EXPECT_TRUE(Contains(Reports("pptp"), "arg=127.0.0.1\n"));
  });
}

// Each pppd exit status set through TARVO_STANDIN_PPPD must come back as its paired DialError, for
// example exit:19 as AuthenticationRefused. After that, a password the server side does not take
// must read as AuthenticationRefused, and a failing pptp under profile 2 as ServerUnreachable.
TEST_F(PppdDialerTest, PppdExitStatusesBecomeTheMonitorsFailures) {
  TARVO_IN_NETNS({
    struct Case {
      const char* scenario;
      DialError failure;
    } cases[] = {{"exit:19", DialError::AuthenticationRefused},
                 {"exit:9", DialError::ServerUnreachable},
                 {"exit:10", DialError::NoProtocols},
                 {"exit:11", DialError::ServerNotAuthenticated},
                 {"exit:2", DialError::ProgramsUnavailable},
                 {"exit:0", DialError::LinkClosed},
                 {"exit:5", DialError::HungUpHere},
                 {"exit:17", DialError::LoopbackDetected}};
    PppdDialer dialer(settings);
    for (const auto& c : cases) {
      ::setenv("TARVO_STANDIN_PPPD", c.scenario, 1);
      // Every round dials the same profile name; the hang-up after each verdict clears the failed
      // link before the name is dialled again.
      LinkId link = Dial(dialer);
      EXPECT_EQ(Verdict(dialer, link), FailedWith(c.failure)) << c.scenario;
      // Hanging up a link that has already failed still returns None.
      EXPECT_EQ(dialer.HangUp(link, 3000ms, false), DialError::None);
    }
    ::unsetenv("TARVO_STANDIN_PPPD");

    ::setenv("TARVO_STANDIN_PASSWORD_HEX", testing::StandinPasswordHex("another password").c_str(),
             1);
    LinkId refused = Dial(dialer);
    EXPECT_EQ(Verdict(dialer, refused), FailedWith(DialError::AuthenticationRefused))
        << "the server refused the password";

    ::setenv("TARVO_STANDIN_PASSWORD_HEX", testing::StandinPasswordHex(kPassword).c_str(), 1);
    ::setenv("TARVO_STANDIN_PPTP", "fail", 1);
    LinkId link = Dial(dialer, "203.0.113.7", TunnelProtocol::Pptp, "2");
    EXPECT_EQ(Verdict(dialer, link), FailedWith(DialError::ServerUnreachable))
        << "pptp could not reach the server";
    dialer.HangUp(link, 3000ms, false);
  });
}

// With up-then-exit the link first reaches Up and then ends. An end after Up reads as Ended, not
// Failed, holds on repeated reads until a hang-up, and drops the link from FirstActiveLink.
TEST_F(PppdDialerTest, LinkThatEndsAfterComingUpIsADrop) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_PPPD", "up-then-exit:15:500", 1);
    PppdDialer dialer(settings);
    LinkId link = Dial(dialer);
    ASSERT_EQ(Verdict(dialer, link), kUp);
    EXPECT_TRUE(WaitUntil([&] { return dialer.State(link) != kUp; }, kDialTimeoutMs, nullptr));
    EXPECT_EQ(dialer.State(link), kEnded);
    EXPECT_EQ(dialer.State(link), kEnded) << "the drop stays until the hang-up";
    EXPECT_FALSE(dialer.FirstActiveLink());
  });
}

// With a pppd that ignores SIGTERM, HangUp must wait the full 600 ms and then kill it, all within
// 2500 ms, while the scheduler's timers keep running.
TEST_F(PppdDialerTest, HangUpKillsAPppdDeafToSigtermAfterWaitMsWhileTimersRun) {
  TARVO_IN_NETNS({
    ::setenv("TARVO_STANDIN_PPPD", "ignore-term", 1);
    VirtualScheduler scheduler;
    int ticks = 0;
    auto timer = scheduler.CreateTimer("linkStatus", 50, [&] { ++ticks; });
    timer->Start();
    PppdDialer dialer(settings, &scheduler);
    LinkId link = Dial(dialer);
    ASSERT_EQ(Verdict(dialer, link), kUp);
    auto pppd = WatchedProcess::FindByArgument(dialer.DialFile(kEntry).native());
    ASSERT_TRUE(pppd);

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(dialer.HangUp(link, 600ms, true), DialError::None);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(600));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_FALSE(pppd->Running());
    EXPECT_GE(ticks, 5) << "the caller's timers ran during the wait";
    EXPECT_FALSE(ReadPppLink("ppp0"));
  });
}

// Dialling profile 1 again while its link is up is refused with AlreadyDialling and leaves the id
// at 0; profile 2 gets ppp1 after ppp0.
TEST_F(PppdDialerTest, SecondLinkGetsTheNextInterfaceAndTheSameProfileIsNotDialledTwice) {
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    LinkId first = Dial(dialer, "203.0.113.7", TunnelProtocol::Pptp, "1");
    ASSERT_EQ(Verdict(dialer, first), kUp);
    LinkId again = 0;
    EXPECT_EQ(dialer.Dial("1", again), DialError::AlreadyDialling);
    EXPECT_EQ(again, 0u);
    LinkId second = Dial(dialer, "203.0.113.8", TunnelProtocol::Pptp, "2");
    EXPECT_EQ(dialer.LinkName(first), "ppp0");
    EXPECT_EQ(dialer.LinkName(second), "ppp1");
  });
}

TEST_F(PppdDialerTest, L2tpDialRunsADaemonOfItsOwnAndItsPppdReadsTheSameFiles) {
  // The daemon's control file lies in the call's L2TP folder. Its report shows an a command with
  // lns and with pppoptfile set to the dial file, then a c command, with no credentials sent on
  // the control file. On hang-up an r command follows, and the daemon and its folder go. Two later
  // calls, one refused by pppd and one whose daemon never answers, keep their daemons until hung
  // up. Leaving the block destroys the dialer, which must stop them.
  TARVO_IN_NETNS({
    std::vector<fs::path> controlFiles;
    {
      PppdDialer dialer(settings);
      LinkId handle = Dial(dialer, "203.0.113.9", TunnelProtocol::L2tp);
      ASSERT_EQ(Verdict(dialer, handle), kUp);
      std::optional<LinkAddresses> addresses = dialer.Addresses(handle);
      ASSERT_TRUE(addresses);
      EXPECT_EQ(addresses->local, "10.64.0.2");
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
      EXPECT_EQ(dialer.HangUp(handle, 3000ms, false), DialError::None);
      EXPECT_TRUE(WaitUntil([&] { return !pppd->Running(); }, 2000, nullptr));
      EXPECT_TRUE(Contains(Reports("xl2tpd"), "command=r " + std::string(kEntry)));
      EXPECT_FALSE(WatchedProcess::FindByArgument(control.native()))
          << "the call's daemon ends with the call";
      EXPECT_FALSE(fs::exists(control.parent_path()));

      // Each dial starts its daemon, whose pppd sees the daemon's environment.
      ::setenv("TARVO_STANDIN_PPPD", "exit:19", 1);
      handle = Dial(dialer, "203.0.113.9", TunnelProtocol::L2tp, "2");
      EXPECT_EQ(Verdict(dialer, handle), FailedWith(DialError::AuthenticationRefused));
      ::unsetenv("TARVO_STANDIN_PPPD");

      ::setenv("TARVO_STANDIN_XL2TPD", "noanswer", 1);
      LinkId silent = Dial(dialer, "203.0.113.9", TunnelProtocol::L2tp, "3");
      EXPECT_EQ(Verdict(dialer, silent), FailedWith(DialError::ServerUnreachable));
      for (LinkId live : {handle, silent})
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
  // TARVO_STANDIN_UP_DELAY_MS, set to 1500 for the second dial only, keeps that call short of Up
  // while the first is hung up. The first call's pppd exit is therefore logged during the second
  // dial, and the second call must still reach Up.
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    LinkId first = Dial(dialer, "203.0.113.9", TunnelProtocol::L2tp, "1");
    ASSERT_EQ(Verdict(dialer, first), kUp);
    // The next dial starts while the first call's pppd is still on its way out.
    ::setenv("TARVO_STANDIN_UP_DELAY_MS", "1500", 1);
    LinkId second = Dial(dialer, "203.0.113.10", TunnelProtocol::L2tp, "2");
    EXPECT_EQ(dialer.HangUp(first, 3000ms, false), DialError::None);
    const LinkState verdict = Verdict(dialer, second);
    EXPECT_EQ(verdict, kUp) << DescribeDialError(verdict.failure);
    dialer.HangUp(second, 3000ms, false);
  });
}

// The first dialer saves a profile and goes out of scope without deleting it, leaving its secrets
// file behind; constructing a dialer with the same settings must delete that file.
TEST_F(PppdDialerTest, CredentialsLeftByAnEarlierRunAreRemovedAtStart) {
  fs::path secrets;
  {
    // A run that ends without hanging up or deleting its profile, as a crash would.
    PppdDialer dialer(settings);
    ASSERT_EQ(dialer.SaveProfile(kEntry, LineProfile("1.2.3.4")), DialError::None);
    secrets = dialer.SecretsFile(kEntry);
  }
  ASSERT_TRUE(fs::exists(secrets));
  // Construction alone must do it; no call is made on the restarted dialer.
  PppdDialer restarted(settings);
  EXPECT_FALSE(fs::exists(secrets));
}

// At its start the dialer clears the folders of L2TP daemons that no longer run, stops one left
// under its own process id by an earlier run, and leaves the daemon of another running instance
// of the client (and its link) alone.
TEST_F(PppdDialerTest, L2tpDaemonFoldersLeftByEarlierRunsAreClearedAtStart) {
  // The folders under runtimeDir/l2tp are named here by a process id, a dash and a number. One is
  // 4000000-1 for another instance, one carries this process's pid, and 123-4 holds only a log,
  // with no daemon.
  fs::path l2tp = settings.runtimeDir / "l2tp";
  Xl2tpdDaemon otherInstance(settings.xl2tpd, l2tp / "4000000-1");
  Xl2tpdDaemon earlierRunOfOurId(settings.xl2tpd, l2tp / (std::to_string(::getpid()) + "-3"));
  // Both daemons run before the dialer starts, so it finds them live.
  ASSERT_EQ(otherInstance.EnsureRunning(), L2tpDaemonStart::Started);
  ASSERT_EQ(earlierRunOfOurId.EnsureRunning(), L2tpDaemonStart::Started);
  fs::create_directories(l2tp / "123-4");
  testing::WriteFile(l2tp / "123-4" / "xl2tpd.log", "a call of a run long gone\n");

  // Construction does the clearing. The other instance's daemon and control file must survive,
  // while the daemon under this pid must stop, hence the wait. Its folder and 123-4 must both be
  // gone.
  PppdDialer dialer(settings);
  EXPECT_TRUE(otherInstance.Running());
  EXPECT_TRUE(fs::exists(otherInstance.ControlFile()));
  EXPECT_TRUE(WaitUntil([&] { return !earlierRunOfOurId.Running(); }, 3000, nullptr));
  EXPECT_FALSE(fs::exists(earlierRunOfOurId.Folder()));
  EXPECT_FALSE(fs::exists(l2tp / "123-4"));
}

// A pppd path that does not exist fails Dial at once, gives no link id and writes no dial file.
// With pppd still missing, the same dialer returns ServerNameNotResolved for an unresolvable host
// and NoSuchProfile for an unsaved name, so both checks come before the programs are checked.
TEST_F(PppdDialerTest, MissingProgramsFailTheDialAtOnce) {
  TARVO_IN_NETNS({
    settings.pppd = dir / "no-such-pppd";
    PppdDialer dialer(settings);
    dialer.SaveProfile(kEntry, LineProfile("1.2.3.4"));
    LinkId link = 0;
    EXPECT_EQ(dialer.Dial(kEntry, link), DialError::ProgramsUnavailable);
    EXPECT_EQ(link, 0u);
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));

    EXPECT_EQ(dialer.SaveProfile("5", LineProfile("no-such-host.invalid")), DialError::None);
    EXPECT_EQ(dialer.Dial("5", link), DialError::ServerNameNotResolved);
    EXPECT_EQ(dialer.Dial("6", link), DialError::NoSuchProfile);
  });
}

// Deleting the secrets file after a save makes Dial return CredentialsMissing, and
// CredentialsLocation names that same file.
TEST_F(PppdDialerTest, DialRefusalsNameTheirCause) {
  // A runtime folder whose last part is 70 characters long makes an L2TP dial fail with
  // RuntimeFolderTooLong. Its description names the folder, no l2tp folder is made, and the id
  // stays at 0.
  TARVO_IN_NETNS({
    PppdDialer dialer(settings);
    // Credentials gone between the profile and the dial (removed by hand, or by a fresh start).
    ASSERT_EQ(dialer.SaveProfile(kEntry, LineProfile("1.2.3.4")), DialError::None);
    fs::remove(dialer.SecretsFile(kEntry));
    LinkId handle = 0;
    EXPECT_EQ(dialer.Dial(kEntry, handle), DialError::CredentialsMissing)
        << "not the server's refusal of the password";
    EXPECT_EQ(dialer.CredentialsLocation(kEntry), dialer.SecretsFile(kEntry).native());

    // A runtime folder whose files xl2tpd would cut short.
    PppdDialerSettings longFolder = settings;
    longFolder.runtimeDir = dir / std::string(70, 'r');
    PppdDialer l2tpDialer(longFolder);
    ASSERT_EQ(l2tpDialer.SaveProfile("2", LineProfile("203.0.113.9", TunnelProtocol::L2tp)),
              DialError::None);
    EXPECT_EQ(l2tpDialer.Dial("2", handle), DialError::RuntimeFolderTooLong);
    EXPECT_TRUE(Contains(l2tpDialer.DescribeFailure(DialError::RuntimeFolderTooLong),
                         longFolder.runtimeDir.native()));
    EXPECT_FALSE(fs::exists(longFolder.runtimeDir / "l2tp")) << "no daemon was started";
    EXPECT_EQ(handle, 0u);
  });
}

// The hang-up waits with the caller's timers running. A timer that looks at the link then must
// find no dial failure to act on, and a hang-up of the same link from it must leave the outer
// hang-up nothing to trip over.
TEST_F(PppdDialerTest, HangUpReenteredFromATimerTickIsSafe) {
  // The timer runs every 1 ms of the scheduler during the outer HangUp's wait. Exactly one inner
  // hang-up means no tick saw Failed, and every read must give Unknown, so the link is already
  // forgotten when the wait starts. Afterwards ppp0 and the dial file must be gone.
  TARVO_IN_NETNS({
    VirtualScheduler scheduler;
    PppdDialer dialer(settings, &scheduler);
    LinkId link = Dial(dialer);
    ASSERT_EQ(Verdict(dialer, link), kUp);
    std::vector<LinkState> statesSeen;
    int innerHangUps = 0;
    auto timer = scheduler.CreateTimer("linkStatus", 1, [&] {
      // Read before any inner hang-up, so the first entry shows the state the outer hang-up leaves
      // visible while it waits.
      statesSeen.push_back(dialer.State(link));
      // What the failed-dial path of the monitor does on a dial failure.
      if (statesSeen.back().phase == LinkPhase::Failed || statesSeen.size() == 1) {
        ++innerHangUps;
        // The inner call must succeed although the outer one for the same link has not yet
        // returned.
        EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
      }
    });
    timer->Start();
    EXPECT_EQ(dialer.HangUp(link, 3000ms, true), DialError::None);
    timer->Stop();
    ASSERT_FALSE(statesSeen.empty()) << "the timer ran during the hang-up";
    for (const LinkState& state : statesSeen) EXPECT_EQ(state, kUnknown);
    EXPECT_EQ(innerHangUps, 1);
    EXPECT_EQ(dialer.State(link), kUnknown);
    EXPECT_FALSE(ReadPppLink("ppp0"));
    EXPECT_FALSE(fs::exists(dialer.DialFile(kEntry)));
  });
}

// The real xl2tpd against a server that never answers (a socket in the test's namespace that
// reads and stays silent): the daemon gives the tunnel up within its retries, and the dial ends
// as an unreachable server well inside the connection monitor's 17-second check. No kernel PPP is
// needed, as no pppd is ever started.
TEST_F(PppdDialerTest, RealXl2tpdFailsTheDialToASilentServerAsUnreachable) {
  // The real daemon is looked for at this fixed path, and the test is skipped without it.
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
    LinkId handle = Dial(dialer, "127.0.0.2", TunnelProtocol::L2tp);
    ASSERT_TRUE(dialer.L2tpDaemonOf(handle));
    fs::path log = dialer.L2tpDaemonOf(handle)->LogFile();
    LinkState state;
    WaitUntil(
        [&] {
          // The wait gives up after 16 s, before the 17 s check, and the dial must in fact end
          // within 12 s. Afterwards the socket is drained without blocking and must have received
          // at least two datagrams.
          state = dialer.State(handle);
          return state.phase == LinkPhase::Up || state.phase == LinkPhase::Ended ||
                 state.phase == LinkPhase::Failed;
        },
        16000, nullptr);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(state, FailedWith(DialError::ServerUnreachable)) << testing::ReadFile(log);
    EXPECT_LT(took, std::chrono::seconds(12)) << "the monitor's 17-second check would come first";
    EXPECT_TRUE(Contains(testing::ReadFile(log), "Maximum retries exceeded for tunnel"))
        << testing::ReadFile(log);

    int datagrams = 0;
    char buffer[2048];
    while (::recv(silent, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++datagrams;
    EXPECT_GE(datagrams, 2) << "the tunnel's request and its retries reached the server";
    ::close(silent);
    EXPECT_EQ(dialer.HangUp(handle, 3000ms, false), DialError::None);
  });
}

}  // namespace
}  // namespace tarvo
