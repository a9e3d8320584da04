/*
 * Tests ResolverDnsApplier, which picks how the machine's DNS is managed (systemd-resolved over
 * D-Bus, the resolvconf tool or a resolv.conf file) and for that mechanism captures the current
 * state, applies new name servers and restores what it captured. The fixture points every tool
 * into a temporary directory: a bus address that cannot connect, a resolvconf path that stays
 * missing until a test writes a logging script there, and an etc/resolv.conf of its own. The tests
 * call Capture, then Apply, then Undo with the DnsUndo from Capture, and check the file, the tool
 * log or the fake resolved's lists after each step. For the resolved case the test starts a
 * dbus-daemon of its own and a FakeResolved that serves the Manager and Link interfaces on its own
 * thread.
 */
#include "platform/linux/resolver_dns_applier.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A bus socket path that cannot exist, so resolved is never detected unless a test sets a real
// address.
constexpr char kNoBus[] = "unix:path=/nonexistent/bus";

// Stand-in tools that log their arguments and input, and exit with `status`.
class ResolverDnsApplierTest : public ::testing::Test {
 protected:
  // Writes an executable shell script that appends its name and arguments, then all of its
  // standard input, to dir/log, and then runs body. For example, Apply through resolvconf logs
  // "resolvconf -a eth0.tarvo" followed by the nameserver lines it received.
  std::string Tool(const std::string& name, const std::string& body = "exit 0") {
    fs::path path = dir / name;
    WriteFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> '" + (dir / "log").string() +
                        "'\ncat >> '" + (dir / "log").string() + "'\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  // With no log file no tool has run, and that reads back as an empty string.
  std::string Log() { return fs::exists(dir / "log") ? ReadFile(dir / "log") : ""; }
  ResolverTools Tools() {
    ResolverTools tools;
    tools.bus_address = kNoBus;
    tools.resolvconf = (dir / "no-resolvconf").string();
    // resolvconf points at a missing file, so only tests that write a Tool get that mechanism; the
    // etc folder is created, but resolv.conf itself is not.
    fs::create_directory(dir / "etc");
    tools.resolv_conf = dir / "etc" / "resolv.conf";
    return tools;
  }

  TempDir dir;
};

TEST_F(ResolverDnsApplierTest, TheFirstResolverManagerTheMachineHasIsUsed) {
  ResolverTools tools = Tools();
  // The folder is enough to choose ResolvConfFile, since Tools creates no resolv.conf; without the
  // folder there is no mechanism at all.
  EXPECT_EQ(ResolverDnsApplier(tools).Mechanism(), DnsMechanism::ResolvConfFile);
  tools.resolv_conf = "/nonexistent-folder/resolv.conf";
  EXPECT_EQ(ResolverDnsApplier(tools).Mechanism(), DnsMechanism::None);
  tools.resolvconf = Tool("resolvconf");
  // With a resolvconf tool present it is chosen, while the file path here is still unusable.
  EXPECT_EQ(ResolverDnsApplier(tools).Mechanism(), DnsMechanism::Resolvconf);
}

TEST_F(ResolverDnsApplierTest, ResolvconfGetsARecordOfTheClientsOwnAndLosesItOnUndo) {
  ResolverTools tools = Tools();
  tools.resolvconf = Tool("resolvconf");
  ResolverDnsApplier applier(tools);
  std::optional<DnsUndo> undo = applier.Capture(DnsMechanism::Resolvconf, "eth0");
  ASSERT_TRUE(undo);
  EXPECT_EQ(applier.Apply(DnsMechanism::Resolvconf, "eth0", {"8.8.8.8", "8.8.4.4"}),
            DnsApplyResult::Applied);
  EXPECT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);
  // The log begins with Apply's call, so Capture ran no tool; the record is the interface name
  // plus ".tarvo", so -d deletes only the client's own record.
  EXPECT_EQ(Log(),
            "resolvconf -a eth0.tarvo\nnameserver 8.8.8.8\nnameserver 8.8.4.4\n"
            "resolvconf -d eth0.tarvo\n");
}

TEST_F(ResolverDnsApplierTest, ResolvConfIsReplacedWholeAndPutBackExactly) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // the file as the machine has it
  } cases[] = {
      {"a file", [](const fs::path& p) { WriteFile(p, "# from DHCP\nnameserver 192.168.1.1\n"); }},
      {"a link to the stub",
       [](const fs::path& p) {
         WriteFile(p.parent_path() / "stub-resolv.conf", "nameserver 127.0.0.53\n");
         fs::create_symlink("stub-resolv.conf", p);
       }},
      {"a link that leads nowhere",
       [](const fs::path& p) { fs::create_symlink("../run/missing/resolv.conf", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolverTools tools = Tools();
    // The etc folder is emptied and remade for each case, so a stub or link from the previous case
    // does not linger.
    fs::remove_all(tools.resolv_conf.parent_path());
    fs::create_directory(tools.resolv_conf.parent_path());
    c.make(tools.resolv_conf);
    const bool was_link = fs::is_symlink(tools.resolv_conf);
    const std::string target = was_link ? fs::read_symlink(tools.resolv_conf).string() : "";
    // fs::exists follows the link, so a link that leads nowhere counts as absent, and its text is
    // recorded as empty.
    const std::string text = fs::exists(tools.resolv_conf) ? ReadFile(tools.resolv_conf) : "";

    ResolverDnsApplier applier(tools);
    std::optional<DnsUndo> undo = applier.Capture(DnsMechanism::ResolvConfFile, "eth0");
    ASSERT_TRUE(undo);
    ASSERT_EQ(applier.Apply(DnsMechanism::ResolvConfFile, "eth0", {"223.5.5.5", "223.6.6.6"}),
              DnsApplyResult::Applied);
    EXPECT_FALSE(fs::is_symlink(tools.resolv_conf));  // the link replaced, not written through
    std::string written = ReadFile(tools.resolv_conf);
    // The leading newline means the servers must follow some earlier text in the written file.
    EXPECT_NE(written.find("\nnameserver 223.5.5.5\nnameserver 223.6.6.6\n"), std::string::npos);
    const fs::path stub = tools.resolv_conf.parent_path() / "stub-resolv.conf";
    // Only the stub case has this file, and its unchanged text shows that Apply wrote a new file,
    // not through the link.
    if (fs::exists(stub)) {
      EXPECT_EQ(ReadFile(stub), "nameserver 127.0.0.53\n");  // untouched
    }

    ASSERT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);
    // Undo restores the link with its exact target, even one that leads nowhere, or else the
    // file's exact bytes.
    EXPECT_EQ(fs::is_symlink(tools.resolv_conf), was_link);
    if (was_link) {
      EXPECT_EQ(fs::read_symlink(tools.resolv_conf).string(), target);
    } else {
      EXPECT_EQ(ReadFile(tools.resolv_conf), text);
    }
    // Nothing of the client's is left beside it.
    for (const auto& entry : fs::directory_iterator(tools.resolv_conf.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".tarvo"), std::string::npos);
  }
}

// In containers /etc/resolv.conf is often a mount point that cannot be replaced: its text is
// rewritten in place then. Tried for real in a private mount namespace.
TEST_F(ResolverDnsApplierTest, AResolvConfThatIsAMountPointIsRewrittenInPlace) {
  // Creating a private mount namespace requires root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  ResolverTools tools = Tools();
  WriteFile(tools.resolv_conf, "nameserver 10.0.0.1\n");
  WriteFile(dir / "mounted", "nameserver 10.0.0.2\n");
  // The namespace and bind mount live in a child process and vanish when it exits; the child
  // reports each step through its exit status, 2 for setup and 3 to 7 for the checks.
  pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((dir / "mounted").c_str(), tools.resolv_conf.c_str(), nullptr, MS_BIND, nullptr) !=
            0)
      ::_exit(2);
    ResolverDnsApplier applier(tools);
    std::optional<DnsUndo> undo = applier.Capture(DnsMechanism::ResolvConfFile, "eth0");
    // Capture must read the bind-mounted text, not the file underneath the mount.
    if (!undo || undo->file_text != "nameserver 10.0.0.2\n") ::_exit(3);
    if (applier.Apply(DnsMechanism::ResolvConfFile, "eth0", {"9.9.9.9"}) != DnsApplyResult::Applied)
      ::_exit(4);
    // Apply must have written into the mounted source file itself.
    if (ReadFile(dir / "mounted").find("nameserver 9.9.9.9\n") == std::string::npos) ::_exit(5);
    if (applier.Undo(*undo) != DnsApplyResult::Applied) ::_exit(6);
    ::_exit(ReadFile(dir / "mounted") == "nameserver 10.0.0.2\n" ? 0 : 7);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 2 means the namespace or bind mount could not be set up, which is a skip, not a
  // failure.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(tools.resolv_conf), "nameserver 10.0.0.1\n");  // outside: never touched
}

TEST_F(ResolverDnsApplierTest, UnsafeNamesAddressesAndRecordsNeverReachATool) {
  ResolverTools tools = Tools();
  tools.resolvconf = Tool("resolvconf");
  WriteFile(tools.resolv_conf, "nameserver 10.0.0.1\n");
  ResolverDnsApplier applier(tools);
  struct Case {
    std::string interface_name;
    std::vector<std::string> servers;
  } cases[] = {
      {"eth0;reboot", {"8.8.8.8"}},
      {"-h", {"8.8.8.8"}},
      {"", {"8.8.8.8"}},
      {"averyveryverylongname", {"8.8.8.8"}},
      {"eth0", {}},
      {"eth0", {"8.8.8.8 --x"}},
      {"eth0", {"$(reboot)"}},
      {"eth0", {"1.2.3.256"}},
      {"eth0", {"1.2.3"}},
      {"eth0", {"8.8.8.8\nsearch evil"}},
  };
  // Each bad input is tried with both tool-based mechanisms: an interface name with shell
  // characters, a leading '-', no characters or too many for an interface, no servers at all, or a
  // server that is not a plain dotted IPv4 address or carries a newline.
  for (const Case& c : cases)
    for (DnsMechanism m : {DnsMechanism::Resolvconf, DnsMechanism::ResolvConfFile})
      EXPECT_EQ(applier.Apply(m, c.interface_name, c.servers), DnsApplyResult::Refused)
          << c.interface_name;
  // The DnsUndo fields are given in order; a link target with a newline and an interface name
  // carrying an option are refused by Undo as well.
  DnsUndo bad_link{DnsMechanism::ResolvConfFile, "", {}, "", "stub\nresolv.conf"};
  DnsUndo bad_name{DnsMechanism::Resolvconf, "eth0 -a", {}, "", ""};
  EXPECT_EQ(applier.Undo(bad_link), DnsApplyResult::Refused);
  EXPECT_EQ(applier.Undo(bad_name), DnsApplyResult::Refused);
  // An empty log and the unchanged file show that no refusal ran resolvconf or rewrote
  // resolv.conf.
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(ReadFile(tools.resolv_conf), "nameserver 10.0.0.1\n");
}

TEST_F(ResolverDnsApplierTest, FailingAndHangingToolsAreReportedAndStopped) {
  ResolverTools tools = Tools();
  // A tool that exits with status 1 is reported as Failed.
  tools.resolvconf = Tool("resolvconf", "exit 1");
  EXPECT_EQ(ResolverDnsApplier(tools).Apply(DnsMechanism::Resolvconf, "eth0", {"8.8.8.8"}),
            DnsApplyResult::Failed);
  // exec makes sleep the tool's own process, so stopping that process ends the sleep; with a 200
  // ms limit, Apply must return well before the 30-second sleep would end.
  tools.resolvconf = Tool("resolvconf", "exec sleep 30");
  tools.time_limit = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ResolverDnsApplier(tools).Apply(DnsMechanism::Resolvconf, "eth0", {"8.8.8.8"}),
            DnsApplyResult::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// ---- systemd-resolved, faked on a private bus -------------------------------------------------

// A private message bus of the test's own.
class PrivateBus {
 public:
  PrivateBus() {
    // dbus-daemon forks into the background and prints its address, then its pid, one per line,
    // and they are read in that order.
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    // If the daemon cannot be started, the address stays empty, which the test takes as a reason
    // to skip.
    if (!out) return;
    char line[512];
    if (std::fgets(line, sizeof line, out)) address_ = line;
    if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    ::pclose(out);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateBus() {
    // The forked daemon outlives pclose, so it is stopped here by its pid.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// resolve1's Manager (GetLink, SetLinkDNS, RevertLink) and its links' DNS property, on its own
// connection served by its own thread.
class FakeResolved {
 public:
  explicit FakeResolved(const std::string& address) {
    // Serve runs on its own thread; the constructor polls ready_ every 10 ms, at most 500 times,
    // so the name is claimed before a test talks to the bus.
    thread_ = std::thread([this, address] { Serve(address); });
    for (int i = 0; i < 500 && !ready_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~FakeResolved() {
    // stop_ ends Serve's loop within one wait of at most 50 ms, and join then returns.
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Servers(int index) {
    // links_ is shared by the serving thread and the test, so both accessors lock mutex_; asking
    // for an unknown index adds an empty list.
    std::lock_guard lock(mutex_);
    return links_[index];
  }
  void SetServers(int index, std::vector<std::string> servers) {
    std::lock_guard lock(mutex_);
    links_[index] = std::move(servers);
  }
  int calls() const { return calls_; }

 private:
  static FakeResolved* Self(void* data) { return static_cast<FakeResolved*>(data); }

  // Every index gets the object path ".../link/<index>", which the fallback vtable below answers.
  static int GetLink(sd_bus_message* m, void*, sd_bus_error*) {
    int index = 0;
    sd_bus_message_read(m, "i", &index);
    std::string path = "/org/freedesktop/resolve1/link/" + std::to_string(index);
    return sd_bus_reply_method_return(m, "o", path.c_str());
  }
  static int SetLinkDns(sd_bus_message* m, void* data, sd_bus_error*) {
    int index = 0;
    sd_bus_message_read(m, "i", &index);
    std::vector<std::string> servers;
    // Each struct in the a(iay) array holds an address family and the raw address bytes, which
    // inet_ntop turns back into text.
    sd_bus_message_enter_container(m, 'a', "(iay)");
    while (sd_bus_message_enter_container(m, 'r', "iay") > 0) {
      int family = 0;
      const void* bytes = nullptr;
      size_t size = 0;
      sd_bus_message_read(m, "i", &family);
      sd_bus_message_read_array(m, 'y', &bytes, &size);
      sd_bus_message_exit_container(m);
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(family, bytes, text, sizeof text);
      servers.emplace_back(text);
    }
    Self(data)->SetServers(index, servers);
    ++Self(data)->calls_;
    return sd_bus_reply_method_return(m, "");
  }
  static int RevertLink(sd_bus_message* m, void* data, sd_bus_error*) {
    int index = 0;
    sd_bus_message_read(m, "i", &index);
    // Reverting empties the link's list, which a later Capture sees as a link with no servers of
    // its own.
    Self(data)->SetServers(index, {});
    ++Self(data)->calls_;
    return sd_bus_reply_method_return(m, "");
  }
  static int Dns(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                 void* data, sd_bus_error*) {
    // The link index is the number after the last '/' in the path GetLink handed out.
    int index = std::atoi(std::strrchr(path, '/') + 1);
    sd_bus_message_open_container(reply, 'a', "(iay)");
    for (const std::string& server : Self(data)->Servers(index)) {
      unsigned char bytes[16];
      // A ':' marks an IPv6 address; the byte array then carries 16 bytes, and 4 for IPv4.
      int family = server.find(':') == std::string::npos ? AF_INET : AF_INET6;
      ::inet_pton(family, server.c_str(), bytes);
      sd_bus_message_open_container(reply, 'r', "iay");
      sd_bus_message_append(reply, "i", family);
      sd_bus_message_append_array(reply, 'y', bytes, family == AF_INET ? 4 : 16);
      sd_bus_message_close_container(reply);
    }
    return sd_bus_message_close_container(reply);
  }

  void Serve(const std::string& address) {
    static const sd_bus_vtable manager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetLink", "i", "o", GetLink, 0),
        SD_BUS_METHOD("SetLinkDNS", "ia(iay)", "", SetLinkDns, 0),
        SD_BUS_METHOD("RevertLink", "i", "", RevertLink, 0),
        SD_BUS_VTABLE_END,
    };
    static const sd_bus_vtable link[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("DNS", "a(iay)", Dns, 0, 0),
        SD_BUS_VTABLE_END,
    };
    sd_bus* bus = nullptr;
    sd_bus_new(&bus);
    sd_bus_set_address(bus, address.c_str());
    // Bus client mode makes the connection register with the daemon, which it must do before it
    // can request a well-known name.
    sd_bus_set_bus_client(bus, 1);
    // If the bus cannot start, Serve returns without setting ready_, and the constructor stops
    // once its polling runs out.
    if (sd_bus_start(bus) < 0) return;
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/resolve1",
                             "org.freedesktop.resolve1.Manager", manager, this);
    // The Link property is a fallback vtable, so every path under ".../link" is answered without
    // registering each link.
    sd_bus_add_fallback_vtable(bus, nullptr, "/org/freedesktop/resolve1/link",
                               "org.freedesktop.resolve1.Link", link, nullptr, this);
    // The well-known name is what the applier finds resolved by, and ready_ is set only after the
    // request.
    sd_bus_request_name(bus, "org.freedesktop.resolve1", 0);
    ready_ = true;
    while (!stop_) {
      // sd_bus_process returns 0 when there is nothing left to do; the loop then waits up to 50 ms
      // so that stop_ is checked regularly, and any error ends serving.
      int r = sd_bus_process(bus, nullptr);
      if (r == 0) sd_bus_wait(bus, 50000);
      if (r < 0) break;
    }
    sd_bus_flush_close_unref(bus);
  }

  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false};
  std::atomic<int> calls_{0};
  std::mutex mutex_;
  std::map<int, std::vector<std::string>> links_;
};

TEST_F(ResolverDnsApplierTest, SystemdResolvedSetsTheLinkAndGetsBackWhatItHad) {
  PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
  ResolverTools tools = Tools();
  tools.bus_address = bus.address();
  tools.resolvconf = Tool("resolvconf");  // resolved comes first when it runs
  ResolverDnsApplier applier(tools);
  EXPECT_EQ(applier.Mechanism(), DnsMechanism::Resolvconf);  // not running yet

  FakeResolved resolved(bus.address());
  // The same applier now reports Resolved, so Mechanism looks at the bus on each call instead of
  // deciding at construction.
  ASSERT_EQ(applier.Mechanism(), DnsMechanism::Resolved);
  // The applier turns the name into an interface index, and the fake keys its lists by that same
  // index.
  const int lo = static_cast<int>(::if_nametoindex("lo"));
  struct Case {
    const char* name;
    std::vector<std::string> before;
  } cases[] = {
      {"servers of its own, both families", {"192.168.1.1", "fe80::1"}},
      {"none of its own: reverted", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resolved.SetServers(lo, c.before);
    std::optional<DnsUndo> undo = applier.Capture(DnsMechanism::Resolved, "lo");
    ASSERT_TRUE(undo);
    // Capture returns the link's servers as they were, in order and in both families.
    EXPECT_EQ(undo->servers, c.before);
    ASSERT_EQ(applier.Apply(DnsMechanism::Resolved, "lo", {"223.5.5.5", "223.6.6.6"}),
              DnsApplyResult::Applied);
    EXPECT_EQ(resolved.Servers(lo), (std::vector<std::string>{"223.5.5.5", "223.6.6.6"}));
    ASSERT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);
    // Either way, the link's list must again equal what Capture saw.
    EXPECT_EQ(resolved.Servers(lo), c.before);
  }
  // A name that has no interface index gives no capture.
  EXPECT_FALSE(applier.Capture(DnsMechanism::Resolved, "nosuchlink0"));
  EXPECT_EQ(applier.Apply(DnsMechanism::Resolved, "lo;x", {"8.8.8.8"}), DnsApplyResult::Refused);
  // resolvconf was available but never ran: resolved was chosen, and the bad name was refused
  // before any call.
  EXPECT_EQ(Log(), "");
}

TEST(DnsTextTest, NameServerTextsSplitIntoAddresses) {
  // Commas and whitespace both separate addresses, and spaces around a comma are allowed.
  EXPECT_EQ(NameServersOfText("1.1.1.1,8.8.8.8"), (std::vector<std::string>{"1.1.1.1", "8.8.8.8"}));
  EXPECT_EQ(NameServersOfText(" 1.1.1.1 , 8.8.8.8 9.9.9.9"),
            (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));
  // An empty text gives an empty list, while a ';' or a host name makes the whole text invalid.
  EXPECT_EQ(NameServersOfText(""), std::vector<std::string>{});
  EXPECT_EQ(NameServersOfText("1.1.1.1;2.2.2.2"), std::nullopt);
  EXPECT_EQ(NameServersOfText("dns.example"), std::nullopt);
  for (const char* good : {"0.0.0.0", "255.255.255.255", "10.8.0.1"})
    EXPECT_TRUE(IsDottedIpv4(good)) << good;
  // Four parts, each from 0 to 255 with no extra digits, sign, empty part or space.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.", ".1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.0004",
                          "+1.2.3.4", "1.2. 3.4"})
    EXPECT_FALSE(IsDottedIpv4(bad)) << bad;
}

}  // namespace
}  // namespace tarvo
