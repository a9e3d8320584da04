/*
 * Tests the nftables lock firewall inside private network namespaces, with a peer namespace
 * standing for the LAN. A table-driven test builds eth0, default routes and tun0, then drives
 * LockFirewall over an NftFirewall through engage, tunnel and release steps. It sends UDP probes
 * and reads per-destination counters kept in the peer to see which probes crossed eth0. Further
 * tests cover forwarded traffic from a guest namespace, refusal of malformed hosts and interface
 * names with the installed table left unchanged, and removal of a table an earlier run left
 * behind.
 */
#include "platform/linux/nft_firewall.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <nftables/libnftables.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "net/lock_firewall.h"
#include "support/netns.h"
#include "support/peer_netns.h"

namespace tarvo {
namespace {

using testing::PeerNetns;
using testing::Sh;
using testing::ShStatus;

// The machine: "eth0" (a veth pair to a peer namespace standing for the LAN and the Internet
// behind it) with 10.9.0.1/24 and fd00:9::1/64, default routes of both families through the peer
// (10.9.0.2, fd00:9::2) and a DHCP-style metric; and "tun0", a TUN device standing for the VPN
// link. The default routes stay in place throughout: the table alone must hold, as it must when a
// DHCP client or a router advertisement brings a default route back.
constexpr char kServer[] = "203.0.113.5";        // the line server
constexpr char kServiceHost[] = "192.0.2.10";    // a service host (BypassIp, check host)
constexpr char kElsewhere4[] = "198.51.100.7";   // any other IPv4 host
constexpr char kElsewhere6[] = "2001:db8:1::7";  // any other IPv6 host

// Runs nftables commands inside the namespace at `netns_path`; their output.
std::string NftIn(const std::string& netns_path, const std::string& commands) {
  // Forks because setns moves only the calling thread. The child joins the namespace, runs the
  // commands through libnftables with buffered output, writes that text to the pipe and exits with
  // 0, or with 1 when nft failed, 2 when the namespace could not be entered and 3 when the write
  // failed. The parent reads until end of file and reaps the child. It records any other exit as a
  // failure naming the commands, then returns whatever it read.
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    int ns = ::open(netns_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ::_exit(2);
    nft_ctx* ctx = nft_ctx_new(NFT_CTX_DEFAULT);
    nft_ctx_buffer_output(ctx);
    int failed = nft_run_cmd_from_buffer(ctx, commands.c_str());
    const char* text = nft_ctx_get_output_buffer(ctx);
    std::string output = text ? text : "";
    if (::write(out[1], output.data(), output.size()) < 0) ::_exit(3);
    ::_exit(failed ? 1 : 0);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nft failed: " << commands;
  return output;
}

// What the peer receives, counted per destination before anything else sees it.
class PeerCounters {
 public:
  // Installs table inet probe in the peer's namespace, with one named counter per test destination
  // and a prerouting chain at priority -300 that bumps the matching counter. The chain's rules
  // only count and hold no verdict, so the peer's own handling of each packet is unchanged.
  explicit PeerCounters(const PeerNetns& peer) : path_(peer.NamespacePath()) {
    NftIn(path_,
          "table inet probe {\n"
          "  counter server {}\n  counter service {}\n  counter elsewhere4 {}\n"
          "  counter elsewhere6 {}\n"
          "  chain seen { type filter hook prerouting priority -300;\n"
          "    ip daddr " +
              std::string(kServer) +
              " counter name server\n"
              "    ip daddr " +
              std::string(kServiceHost) +
              " counter name service\n"
              "    ip daddr " +
              std::string(kElsewhere4) +
              " counter name elsewhere4\n"
              "    ip6 daddr " +
              std::string(kElsewhere6) + " counter name elsewhere6\n  }\n}\n");
  }
  // Lists one counter in the peer and parses the first "packets N" in nft's text, so a listing
  // holding "packets 3" gives 3. Text without it records a failure and gives 0. Counts add up from
  // the moment the table was made.
  uint64_t Packets(const std::string& counter) const {
    std::string text = NftIn(path_, "list counter inet probe " + counter + "\n");
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("packets ([0-9]+)"))) {
      ADD_FAILURE() << "no count in: " << text;
      return 0;
    }
    return std::stoull(match[1]);
  }

 private:
  std::string path_;
};

// Sends a few UDP datagrams to `address` (either family); `device`: by that link only.
void Probe(const std::string& address, const std::string& device = {}) {
  const bool v6 = address.find(':') != std::string::npos;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  if (!device.empty()) {
    // Binding to eth0 makes the datagram take that link whatever route the table would pick, which
    // is how cases with a tun0 default route still test eth0 directly.
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(), device.size()), 0);
  }
  sockaddr_storage to{};
  socklen_t length;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&to);
    a->sin6_family = AF_INET6;
    // Port 9 is the discard service; only the peer's prerouting counter is read, so no listener or
    // reply is needed.
    a->sin6_port = htons(9);
    ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&to);
    a->sin_family = AF_INET;
    a->sin_port = htons(9);
    ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
    length = sizeof *a;
  }
  for (int i = 0; i < 3; ++i)
    (void)::sendto(fd, "probe", 5, 0, reinterpret_cast<sockaddr*>(&to), length);  // EPERM when held
  ::close(fd);
}

void MakeMachine() {
  // Set before PeerNetns creates eth0, so the default value also covers that new link and its IPv6
  // address is usable at once.
  Sh("sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0");
}

void MakeRoutes() {
  // Needs eth0 from PeerNetns. Both default routes use metric 100, and cases that add a tun0
  // default route give it metric 10 so it wins; tun0 starts with only its point-to-point address.
  Sh("ip -6 addr add fd00:9::1/64 dev eth0 nodad");
  Sh("ip route add default via 10.9.0.2 dev eth0 proto dhcp metric 100");
  Sh("ip -6 route add default via fd00:9::2 dev eth0 metric 100");
  Sh("ip tuntap add dev tun0 mode tun && ip addr add 10.8.0.2 peer 10.8.0.1 dev tun0");
  Sh("ip link set tun0 up");
}

// Whether a probe's packets must reach the physical link, must not, or either.
enum class Expect { Leaves, Held, Either };

TEST(NftFirewallNetnsTest, NothingLeavesByThePhysicalLinkButToTheAllowedHosts) {
  // Each case carries a name for SCOPED_TRACE, the lock steps to run, and one expectation per
  // probe, in the order server, service host, IPv4 elsewhere, IPv6 elsewhere, IPv4 bound to eth0.
  struct Case {
    const char* name;
    std::function<void(LockFirewall&)> steps;
    Expect server, service_host, elsewhere4, elsewhere6, elsewhere4_by_eth0;
  } cases[] = {
      {"dialling",
       [](LockFirewall& lock) {
         EXPECT_TRUE(lock.Engage({kServer, kServiceHost}).ok);
       },
       Expect::Leaves, Expect::Leaves, Expect::Held, Expect::Held, Expect::Held},
      {"after a failed dial",
       [](LockFirewall& lock) {
         lock.Engage({kServer, kServiceHost});
         // TunnelDown with no TunnelUp before it, as after a dial that never came up, must keep
         // the allow-list Engage set.
         EXPECT_TRUE(lock.TunnelDown().ok);
       },
       Expect::Leaves, Expect::Leaves, Expect::Held, Expect::Held, Expect::Held},
      {"after the link dropped",
       [](LockFirewall& lock) {
         lock.Engage({kServer, kServiceHost});
         EXPECT_TRUE(lock.TunnelUp("tun0", true).ok);
         Sh("ip route add default dev tun0 metric 10");
         Sh("ip link del tun0");  // the kernel drops the tunnel's routes with it
         EXPECT_TRUE(lock.TunnelDown().ok);
       },
       Expect::Leaves, Expect::Leaves, Expect::Held, Expect::Held, Expect::Held},
      {"connected, game routes, lock on",
       [](LockFirewall& lock) {
         lock.Engage({kServer, kServiceHost});
         EXPECT_TRUE(lock.TunnelUp("tun0", false).ok);
       },
       Expect::Leaves, Expect::Leaves, Expect::Held, Expect::Held, Expect::Held},
      {"connected, all traffic, lock on",
       [](LockFirewall& lock) {
         lock.Engage({kServer, kServiceHost});
         EXPECT_TRUE(lock.TunnelUp("tun0", true).ok);
         // Metric 10 beats eth0's 100, so unbound traffic goes to tun0. The host route keeps the
         // server on eth0, while the service host, now on the tunnel route, may or may not show at
         // the peer.
         Sh("ip route add default dev tun0 metric 10");
         Sh("ip route add " + std::string(kServer) + " via 10.9.0.2 dev eth0");
       },
       Expect::Leaves, Expect::Either, Expect::Held, Expect::Held, Expect::Held},
      {"connected, all traffic, lock off",
       [](LockFirewall& lock) {
         // With no Engage, the IPv4 probe bound to eth0 must leave and the IPv6 probe must not
         // reach eth0. The unbound IPv4 probe goes unchecked, because it shares its counter with
         // the bound one.
         EXPECT_TRUE(lock.TunnelUp("tun0", true).ok);
         Sh("ip route add default dev tun0 metric 10");
       },
       Expect::Either, Expect::Either, Expect::Held, Expect::Held, Expect::Leaves},
      {"lock turned off",
       [](LockFirewall& lock) {
         lock.Engage({kServer});
         EXPECT_TRUE(lock.Release().ok);
       },
       Expect::Leaves, Expect::Leaves, Expect::Leaves, Expect::Leaves, Expect::Leaves},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Order inside matters. MakeMachine comes before PeerNetns so eth0 is created with DAD off,
    // PeerNetns before MakeRoutes so eth0 exists for its routes, and the counters before the steps
    // so every probe is counted. Each case ends with Remove, which must leave no table whatever
    // state the steps left.
    TARVO_IN_NETNS({
      MakeMachine();
      PeerNetns peer("eth0", "10.9.0.1/24", "eth1", "10.9.0.2/24");
      peer.Sh("ip -6 addr add fd00:9::2/64 dev eth1 nodad");
      MakeRoutes();
      PeerCounters counters(peer);
      NftFirewall firewall("tarvotest");
      LockFirewall lock(firewall);
      c.steps(lock);

      Probe(kElsewhere4);
      Probe(kElsewhere6);
      Probe(kElsewhere4, "eth0");
      Probe(kServer);
      Probe(kServiceHost);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      auto check = [&](const char* counter, Expect expect, uint64_t packets) {
        // Either asserts nothing, for a destination whose route in that case may or may not be
        // eth0. The 200 ms sleep before the reads gives the sends time to reach the peer.
        if (expect == Expect::Leaves) {
          EXPECT_GT(packets, 0u) << counter << " did not leave";
        } else if (expect == Expect::Held) {
          EXPECT_EQ(packets, 0u) << counter << " left by eth0";
        }
      };
      uint64_t elsewhere4 = counters.Packets("elsewhere4");
      check("server", c.server, counters.Packets("server"));
      check("service host", c.service_host, counters.Packets("service"));
      check("IPv6 elsewhere", c.elsewhere6, counters.Packets("elsewhere6"));
      // The two IPv4 probes elsewhere share a counter: held means neither left.
      if (c.elsewhere4 == Expect::Held && c.elsewhere4_by_eth0 == Expect::Held)
        check("IPv4 elsewhere", Expect::Held, elsewhere4);
      if (c.elsewhere4_by_eth0 == Expect::Leaves) check("IPv4 by eth0", Expect::Leaves, elsewhere4);
      EXPECT_TRUE(lock.Remove().ok);
      EXPECT_FALSE(firewall.Installed());
    });
  }
}

// A virtual machine or container behind the machine ("vm0", 10.10.0.0/24, forwarded): held
// alike while locked, let through again once the lock is off.
TEST(NftFirewallNetnsTest, PacketsTheMachineForwardsAreHeldToo) {
  // ip_forward turns forwarding on here, and the guest's default route points at vm0's address, so
  // the guest's probes cross this namespace as forwarded packets bound for eth0. Engaged with the
  // server alone, the lock must stop the forwarded probe to elsewhere and pass the one to the
  // server. After Release the elsewhere counter must rise.
  TARVO_IN_NETNS({
    PeerNetns peer("eth0", "10.9.0.1/24", "eth1", "10.9.0.2/24");
    PeerNetns guest("vm0", "10.10.0.1/24", "vm1", "10.10.0.2/24");
    Sh("sysctl -qw net.ipv4.ip_forward=1");
    Sh("ip route add default via 10.9.0.2 dev eth0");
    guest.Sh("ip route add default via 10.10.0.1");
    PeerCounters counters(peer);
    NftFirewall firewall("tarvotest");
    LockFirewall lock(firewall);
    auto send_from_guest = [&](const char* address) {
      // bash's /dev/udp redirection sends one datagram per echo; errors go to /dev/null and the
      // trailing true makes the command always exit zero.
      guest.Sh(std::string("bash -c \"for i in 1 2 3; do echo probe > /dev/udp/") + address +
               "/9; done\" 2>/dev/null; true");
    };
    ASSERT_TRUE(lock.Engage({kServer}).ok);
    send_from_guest(kElsewhere4);
    send_from_guest(kServer);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(counters.Packets("elsewhere4"), 0u);
    EXPECT_GT(counters.Packets("server"), 0u);
    ASSERT_TRUE(lock.Release().ok);
    send_from_guest(kElsewhere4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(counters.Packets("elsewhere4"), 0u);
  });
}

// A first valid install gives the listing used as the baseline. Each bad rule set after it must
// fail, name its value in the error and keep a table installed, and the final listing must equal
// the baseline exactly.
TEST(NftFirewallNetnsTest, BadValuesChangeNothingAndNameTheValue) {
  TARVO_IN_NETNS({
    NftFirewall firewall("tarvotest");
    FirewallRules good{{kServer}, {"ppp0"}, true, true};
    ASSERT_TRUE(firewall.Install(good).ok);
    std::string before = NftIn("/proc/self/ns/net", "list table inet tarvotest\n");
    struct Case {
      FirewallRules rules;
      // The text the error must contain: the value itself, the injected "flush ruleset" for the
      // rule smuggled into a host, or a pair of quote marks for the empty interface name. The last
      // name has 21 characters, more than the 15 a Linux interface name may hold.
      const char* named;
    } cases[] = {
        {{{"0.0.0.0"}, {}, true, true}, "0.0.0.0"},
        {{{"127.0.0.1"}, {}, true, true}, "127.0.0.1"},
        {{{"224.0.0.1"}, {}, true, true}, "224.0.0.1"},
        {{{"255.255.255.255"}, {}, true, true}, "255.255.255.255"},
        {{{"1.2.3.4 } accept; flush ruleset; {"}, {}, true, true}, "flush ruleset"},
        {{{"host.example"}, {}, true, true}, "host.example"},
        {{{kServer}, {"ppp0\" accept"}, true, true}, "ppp0\" accept"},
        {{{kServer}, {""}, true, true}, "\"\""},
        {{{kServer}, {"averyveryverylongname"}, true, true}, "averyveryverylongname"},
    };
    for (const Case& c : cases) {
      FirewallResult result = firewall.Install(c.rules);
      EXPECT_FALSE(result.ok) << c.named;
      EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
      EXPECT_TRUE(firewall.Installed());
    }
    EXPECT_EQ(NftIn("/proc/self/ns/net", "list table inet tarvotest\n"), before);
  });
}

TEST(NftFirewallNetnsTest, RestoreRemovesATableALaterRunFindsAndIsIdempotent) {
  // Destroying an NftFirewall leaves its table in place, and a later object of the same name
  // reports it as installed. RemoveLeftoverFirewall must then remove only the table of the name it
  // is given.
  TARVO_IN_NETNS({
    {
      NftFirewall crashed_run("tarvotest");
      ASSERT_TRUE(crashed_run.Install({{kServer}, {}, true, true}).ok);
    }  // the run ended without removing its table
    NftFirewall restore("tarvotest");
    EXPECT_TRUE(restore.Installed());
    EXPECT_TRUE(RemoveLeftoverFirewall(restore).ok);
    EXPECT_FALSE(restore.Installed());
    EXPECT_TRUE(RemoveLeftoverFirewall(restore).ok);  // nothing left: still done
    NftFirewall other("someoneelse");
    ASSERT_TRUE(other.Install({}).ok);  // another program's table of the same family stays
    EXPECT_TRUE(RemoveLeftoverFirewall(restore).ok);
    EXPECT_TRUE(other.Installed());
  });
}

}  // namespace
}  // namespace tarvo
