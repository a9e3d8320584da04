/*
 * Runs IcmpPinger against real sockets, mostly inside throwaway network namespaces made by
 * TARVO_IN_NETNS. There a veth link to a peer namespace, static neighbours, routes and sysctls
 * give hosts that reply, stay silent, fail ARP or sit behind a peer that drops packets. Helpers
 * switch the two permissions that decide which socket kind can open: the namespace's ping group
 * range for datagram sockets and CAP_NET_RAW for raw ones. A forked SelectiveResponder answers
 * echoes in the peer in place of its kernel. The tests check socket choice, outcomes with error
 * codes and elapsed times, name resolution, argument limits, replies kept apart across forty
 * threads, and Interrupt.
 */
#include "platform/linux/icmp_pinger.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "support/netns.h"
#include "support/peer_netns.h"

namespace tarvo {
namespace {

using Kind = IcmpPinger::SocketKind;
using std::chrono::milliseconds;
using testing::PeerNetns;
using testing::Sh;

// Addresses inside the namespaces the tests make.
constexpr char kLocalCidr[] = "10.9.0.1/24";
constexpr char kPeerCidr[] = "10.9.0.2/24";
constexpr char kPeer[] = "10.9.0.2";
constexpr char kSilentNeighbour[] = "10.9.0.50";      // known link address, nobody there
constexpr char kUnansweredNeighbour[] = "10.9.0.51";  // nobody answers its ARP request
constexpr char kBeyondPeer[] = "10.9.2.5";            // one hop behind the peer, dropped there

// Pairs each socket kind with a name for trace messages. Tests that loop over kKinds run every
// case once per kind.
struct KindCase {
  const char* name;
  Kind kind;
};
constexpr KindCase kKinds[] = {{"datagram", Kind::kDatagram}, {"raw", Kind::kRaw}};

// The setting is per network namespace: only ever called inside one made by the test.
void AllowDatagramSockets(bool allow) {
  // "0 2147483647" lets every group id open datagram ICMP sockets. "1 0" is a range whose start
  // lies above its end, so no group may.
  std::ofstream(("/proc/sys/net/ipv4/ping_group_range")) << (allow ? "0 2147483647" : "1 0");
}

// Takes CAP_NET_RAW out of (or back into) the effective rights of this process, which stays root.
void SetRawSocketRight(bool on) {
  // Version-3 capability calls take a header with pid 0, meaning the caller, and
  // _LINUX_CAPABILITY_U32S_3 data words.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
  // The capability number picks a word (CAP_NET_RAW / 32) and a bit within it (CAP_NET_RAW % 32).
  // Only the effective set changes while the permitted set keeps the right, which lets a later
  // call turn it back on.
  uint32_t bit = 1u << (CAP_NET_RAW % 32);
  auto& effective = data[CAP_NET_RAW / 32].effective;
  effective = on ? effective | bit : effective & ~bit;
  ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

// The parameter order here is host, time-out, payload, TTL. PingRequest's own field order is host,
// payload, TTL, time-out.
PingRequest Request(std::string host, int timeoutMs = 1000, int payloadBytes = 56, int ttl = 64) {
  return PingRequest{std::move(host), payloadBytes, ttl, timeoutMs};
}

// Turns outcomes into words so that failed comparisons print readable names. The final return
// covers values outside the enum.
const char* Name(PingOutcome outcome) {
  switch (outcome) {
    case PingOutcome::kReply:
      return "reply";
    case PingOutcome::kTimedOut:
      return "timed out";
    case PingOutcome::kIcmpError:
      return "ICMP error";
    case PingOutcome::kUnresolved:
      return "unresolved";
    case PingOutcome::kFailed:
      return "failed";
    case PingOutcome::kInterrupted:
      return "interrupted";
  }
  return "?";
}

// A link to a peer namespace, a silent neighbour behind a static link address, a neighbour whose
// ARP request fails fast, and a network one hop behind the peer, where the peer drops packets.
std::unique_ptr<PeerNetns> MakeLinkWithPeer() {
  auto peer = std::make_unique<PeerNetns>("tv0", kLocalCidr, "tv1", kPeerCidr);
  Sh(std::string("ip neigh add ") + kSilentNeighbour +
     " lladdr 02:00:00:00:00:50 nud permanent dev tv0");
  // With one multicast solicitation and 100 ms between tries, ARP for kUnansweredNeighbour gives
  // up quickly. That lets its case expect an ICMP error well inside 3000 ms.
  Sh("sysctl -qw net.ipv4.neigh.tv0.mcast_solicit=1 net.ipv4.neigh.tv0.retrans_time_ms=100");
  Sh("ip route add 10.9.2.0/24 via 10.9.0.2");
  peer->Sh(
      "sysctl -qw net.ipv4.ip_forward=1 && ip link add tv2 type veth peer name tv3 && "
      "ip addr add 10.9.2.1/24 dev tv2 && ip link set tv2 up && ip link set tv3 up && "
      "ip neigh add 10.9.2.5 lladdr 02:00:00:00:02:05 nud permanent dev tv2");
  return peer;
}

// Answers the echo requests reaching the peer in place of its kernel, except those carrying
// `ignoredPayload` data bytes: one host that answers some requests and not others.
class SelectiveResponder {
 public:
  // Forks a child that serves in the peer namespace, then blocks until the child reports on the
  // ready pipe whether its raw socket opened. If either pipe fails, no child starts and ready()
  // stays false.
  SelectiveResponder(const PeerNetns& peer, size_t ignoredPayload) {
    int ready[2], stop[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The child keeps only its two pipe ends and holds no copy of the stop write end. Otherwise
      // closing stop_ in the parent would never wake its poll.
      testing::CloseAllDescriptorsBut(ready[1], stop[0]);
      ::_exit(Serve(peer.NamespacePath(), ignoredPayload, ready[1], stop[0]));
    }
    ::close(ready[1]);
    ::close(stop[0]);
    // The parent keeps the stop pipe's write end, and closing it is the stop signal.
    stop_ = stop[1];
    char up = 0;
    // Ready only if one byte of value 1 arrives. End of file from a child that exited early counts
    // as not ready.
    ready_ = ::read(ready[0], &up, 1) == 1 && up == 1;
    ::close(ready[0]);
  }
  // Closing the stop pipe wakes the child's poll, and waitpid then reaps the child, so destruction
  // waits for the responder to exit.
  ~SelectiveResponder() {
    if (stop_ >= 0) ::close(stop_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  static int Serve(const std::string& netns, size_t ignoredPayload, int ready, int stop) {
    int ns = ::open(netns.c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) return 1;
    // Turns off the kernel's echo replies in the peer namespace so that only this loop answers.
    // The raw socket receives incoming ICMP packets with their IP header.
    std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1";
    int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    char up = fd >= 0 ? 1 : 0;
    if (::write(ready, &up, 1) != 1 || fd < 0) return 1;
    // 70000 bytes exceeds the largest IPv4 datagram, so any reassembled request fits.
    std::vector<uint8_t> packet(70000);
    for (;;) {
      pollfd watched[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
      // Waits with no time-out. An error, or any event on the stop pipe including its write end
      // closing, ends the child with status 0.
      if (::poll(watched, 2, -1) < 0 || watched[1].revents) return 0;
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      ssize_t size = ::recvfrom(fd, packet.data(), packet.size(), 0,
                                reinterpret_cast<sockaddr*>(&from), &fromSize);
      // 28 bytes is a minimal 20-byte IP header plus the 8-byte ICMP header.
      if (size < 28) continue;
      // The low nibble of the first byte is the IP header length in 32-bit words, so 0x45 gives 20
      // bytes.
      size_t header = (packet[0] & 0x0f) * 4u;
      uint8_t* icmp = packet.data() + header;
      size_t icmpSize = size - header;
      // Only echo requests (type 8) are answered. Those whose data after the 8-byte ICMP header is
      // exactly ignoredPayload bytes are skipped.
      if (icmp[0] != 8 || icmpSize - 8 == ignoredPayload) continue;
      icmp[0] = 0;  // echo reply, same identifier, sequence and data
      // The checksum is computed over the message with its checksum field set to zero.
      icmp[2] = icmp[3] = 0;
      uint32_t sum = 0;
      // Ones'-complement sum over big-endian 16-bit words. An odd last byte counts as the high
      // byte of a zero-padded word, and the fold adds carries back in until the sum fits 16 bits.
      for (size_t i = 0; i + 1 < icmpSize; i += 2) sum += icmp[i] << 8 | icmp[i + 1];
      if (icmpSize % 2) sum += icmp[icmpSize - 1] << 8;
      while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
      icmp[2] = static_cast<uint8_t>(~sum >> 8);
      icmp[3] = static_cast<uint8_t>(~sum);
      ::sendto(fd, icmp, icmpSize, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  bool ready_ = false;
};

// Covers all four combinations of the two permissions. UsableKind prefers datagram when both are
// allowed, and the default pinger replies whenever either kind is allowed. A pinger fixed to one
// kind fails when that kind is denied, and a denied datagram socket reports EACCES.
TEST(IcmpPingerTest, PicksDatagramSocketsWhereAllowedAndRawOnesOtherwise) {
  TARVO_IN_NETNS({
    struct Case {
      bool datagramAllowed;
      bool rawRight;
      std::optional<Kind> usable;
      PingOutcome automatic, datagram, raw;
    };
    const Case cases[] = {
        {true, true, Kind::kDatagram, PingOutcome::kReply, PingOutcome::kReply,
         PingOutcome::kReply},
        {true, false, Kind::kDatagram, PingOutcome::kReply, PingOutcome::kReply,
         PingOutcome::kFailed},
        {false, true, Kind::kRaw, PingOutcome::kReply, PingOutcome::kFailed, PingOutcome::kReply},
        {false, false, std::nullopt, PingOutcome::kFailed, PingOutcome::kFailed,
         PingOutcome::kFailed},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "datagram allowed " << c.datagramAllowed << ", raw right " << c.rawRight);
      AllowDatagramSockets(c.datagramAllowed);
      SetRawSocketRight(c.rawRight);
      EXPECT_EQ(IcmpPinger::UsableKind(), c.usable);
      EXPECT_EQ(IcmpPinger().Ping(Request("127.0.0.1")).outcome, c.automatic);
      PingResult datagram = IcmpPinger(Kind::kDatagram).Ping(Request("127.0.0.1"));
      EXPECT_EQ(datagram.outcome, c.datagram);
      if (!c.datagramAllowed) {
        EXPECT_EQ(datagram.error, EACCES);
      }
      EXPECT_EQ(IcmpPinger(Kind::kRaw).Ping(Request("127.0.0.1")).outcome, c.raw);
      // Turns the right back on after each case so the next one starts from the same process
      // rights.
      SetRawSocketRight(true);
    }
  });
}

// Runs outside any test namespace, so it depends on the machine's own permissions and skips when
// neither kind is allowed.
TEST(IcmpPingerTest, RepliesOnTheMachinesLoopback) {
  if (!IcmpPinger::UsableKind()) GTEST_SKIP() << "no ICMP socket allowed to this user";
  PingResult result = IcmpPinger().Ping(Request("127.0.0.1"));
  EXPECT_EQ(result.outcome, PingOutcome::kReply);
  EXPECT_EQ(result.address, "127.0.0.1");
  EXPECT_LT(result.elapsed, milliseconds(1000));
}

// Payloads cover 0 bytes, 7 and 8 bytes, 1472 bytes (a 1500-byte packet with the 28 header bytes),
// 4000 bytes and the largest allowed. TTL 1 still arrives because the peer is on the link.
TEST(IcmpPingerTest, PeerOnAVethLinkRepliesWhateverThePayload) {
  TARVO_IN_NETNS({
    AllowDatagramSockets(true);
    auto peer = MakeLinkWithPeer();
    struct Case {
      int payloadBytes, ttl;
    };
    const Case cases[] = {{0, 64},
                          {1, 64},
                          {7, 64},
                          {8, 64},
                          {56, 64},
                          {56, 1},
                          {1472, 64},
                          {4000, 64},  // fragments: no DF flag
                          {PingRequest::kMaxPayloadBytes, 255}};
    for (const KindCase& kind : kKinds) {
      IcmpPinger pinger(kind.kind);
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << kind.name << ", " << c.payloadBytes << " bytes, TTL " << c.ttl);
        PingResult result = pinger.Ping(Request(kPeer, 2000, c.payloadBytes, c.ttl));
        // Comparing names instead of enum values makes a failure print the outcome as text.
        EXPECT_EQ(Name(result.outcome), Name(PingOutcome::kReply));
        EXPECT_EQ(result.address, kPeer);
        EXPECT_LT(result.elapsed, milliseconds(2000));
      }
    }
  });
}

// Timeouts and ICMP errors report error 0. Blackhole, unreachable and missing routes fail locally
// with the errno shown and never wait.
TEST(IcmpPingerTest, AddressesWithoutAHostGiveNoReply) {
  TARVO_IN_NETNS({
    AllowDatagramSockets(true);
    auto peer = MakeLinkWithPeer();
    Sh("ip route add blackhole 10.77.0.0/16 && ip route add unreachable 10.78.0.0/16");
    struct Case {
      const char* what;
      const char* host;
      int timeoutMs, ttl;
      PingOutcome outcome;
      int error;
    };
    const Case cases[] = {
        {"silent neighbour", kSilentNeighbour, 300, 64, PingOutcome::kTimedOut, 0},
        {"unanswered ARP", kUnansweredNeighbour, 3000, 64, PingOutcome::kIcmpError, 0},
        {"TTL runs out at the peer", kBeyondPeer, 3000, 1, PingOutcome::kIcmpError, 0},
        {"dropped behind the peer", kBeyondPeer, 300, 2, PingOutcome::kTimedOut, 0},
        {"blackholed route", "10.77.0.1", 3000, 64, PingOutcome::kFailed, EINVAL},
        {"unreachable route", "10.78.0.1", 3000, 64, PingOutcome::kFailed, EHOSTUNREACH},
        {"no route", "10.79.0.1", 3000, 64, PingOutcome::kFailed, ENETUNREACH},
    };
    for (const KindCase& kind : kKinds) {
      IcmpPinger pinger(kind.kind);
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << kind.name << ": " << c.what);
        PingResult result = pinger.Ping(Request(c.host, c.timeoutMs, 56, c.ttl));
        EXPECT_FALSE(result.Replied());
        EXPECT_EQ(Name(result.outcome), Name(c.outcome));
        EXPECT_EQ(result.error, c.error) << std::strerror(result.error);
        if (c.outcome == PingOutcome::kTimedOut) {
          // The whole time-out waited, and not much more (a generous bound: loaded machines).
          EXPECT_GE(result.elapsed, milliseconds(c.timeoutMs));
          EXPECT_LT(result.elapsed, milliseconds(c.timeoutMs + 700));
        } else {
          EXPECT_LT(result.elapsed, milliseconds(c.timeoutMs));  // the answer ended the wait
        }
      }
    }
  });
}

// A resolved name puts its numeric address in result.address. Every unresolvable host, whether
// empty, containing a space or with an octet over 255, gives kUnresolved and an empty address.
TEST(IcmpPingerTest, NamesAreResolvedFirst) {
  // Inside a namespace with no route out, so that no name query leaves the machine.
  TARVO_IN_NETNS({
    AllowDatagramSockets(true);
    struct Case {
      const char* host;
      PingOutcome outcome;
      const char* address;
    };
    const Case cases[] = {
        {"localhost", PingOutcome::kReply, "127.0.0.1"},
        {"no-such-line.invalid", PingOutcome::kUnresolved, ""},
        {"two words", PingOutcome::kUnresolved, ""},
        {"", PingOutcome::kUnresolved, ""},
        {"300.1.2.3", PingOutcome::kUnresolved, ""},
    };
    IcmpPinger pinger;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.host);
      PingResult result = pinger.Ping(Request(c.host));
      EXPECT_EQ(Name(result.outcome), Name(c.outcome));
      EXPECT_EQ(result.address, c.address);
    }
  });
}

// Each case lies one step outside the ranges other tests use: payload 0 to kMaxPayloadBytes and
// TTL 1 to 255.
TEST(IcmpPingerTest, BadArgumentsFailWithoutSending) {
  struct Case {
    int payloadBytes, ttl;
  };
  const Case cases[] = {{-1, 64}, {PingRequest::kMaxPayloadBytes + 1, 64}, {56, 0}, {56, 256}};
  IcmpPinger pinger;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.payloadBytes << " bytes, TTL " << c.ttl);
    PingResult result = pinger.Ping(Request("127.0.0.1", 1000, c.payloadBytes, c.ttl));
    EXPECT_EQ(result.outcome, PingOutcome::kFailed);
    EXPECT_EQ(result.error, EINVAL);
  }
}

TEST(IcmpPingerTest, ConcurrentPingsGetTheirOwnReplies) {
  // The peer answers requests of 56 data bytes and ignores those of 57: a request that never gets
  // its answer sees the answers to other requests to the same host, from the same process.
  constexpr int kThreads = 40;
  constexpr int kRounds = 2;
  constexpr int kTimeoutMs = 400;
  constexpr size_t kIgnoredPayload = 57;
  struct Target {
    const char* host;
    int payloadBytes;
    PingOutcome outcome;
  };
  // Requests to the peer are told apart only by payload size, so a stray 56-byte answer matched to
  // a 57-byte request would show up as a reply where a time-out is expected.
  const Target targets[] = {{kPeer, 56, PingOutcome::kReply},
                            {kPeer, static_cast<int>(kIgnoredPayload), PingOutcome::kTimedOut},
                            {kSilentNeighbour, 56, PingOutcome::kTimedOut},
                            {"127.0.0.1", 56, PingOutcome::kReply}};
  TARVO_IN_NETNS({
    AllowDatagramSockets(true);
    auto peer = MakeLinkWithPeer();
    SelectiveResponder responder(*peer, kIgnoredPayload);
    ASSERT_TRUE(responder.ready());
    for (const KindCase& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      IcmpPinger pinger(kind.kind);
      // One outcome vector per thread, so no two threads ever write the same vector.
      std::vector<std::vector<PingOutcome>> seen(kThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kRounds * 4; ++i) {
            // Each thread starts at its own offset in the four targets, so every kind of request
            // is in flight at the same time.
            const Target& target = targets[(t + i) % 4];
            seen[t].push_back(
                pinger.Ping(Request(target.host, kTimeoutMs, target.payloadBytes)).outcome);
          }
        });
      }
      for (auto& thread : threads) thread.join();
      int wrong = 0;
      for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRounds * 4; ++i) {
          const Target& target = targets[(t + i) % 4];
          if (seen[t][i] == target.outcome) continue;
          // Only the first five mismatches are printed in detail, and the total is checked below.
          if (++wrong <= 5) {
            ADD_FAILURE() << target.host << " with " << target.payloadBytes
                          << " bytes: " << Name(seen[t][i]) << ", expected "
                          << Name(target.outcome);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  });
}

// Four pings to the silent neighbour, each with a 60-second time-out, are interrupted after 200
// ms. Each must end as interrupted, and a ping started after Interrupt ends the same way, so the
// interrupt stays in effect for that pinger.
TEST(IcmpPingerTest, InterruptEndsPingsInFlightAndLaterOnes) {
  TARVO_IN_NETNS({
    AllowDatagramSockets(true);
    auto peer = MakeLinkWithPeer();
    for (const KindCase& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      IcmpPinger pinger(kind.kind);
      std::vector<PingResult> results(4);
      std::vector<std::thread> threads;
      // results is sized before any thread starts and never grows, so each thread's reference to
      // its own element stays valid.
      for (auto& result : results) {
        threads.emplace_back([&] { result = pinger.Ping(Request(kSilentNeighbour, 60000)); });
      }
      std::this_thread::sleep_for(milliseconds(200));  // let them send
      pinger.Interrupt();
      for (auto& thread : threads) thread.join();
      for (const PingResult& result : results)
        EXPECT_EQ(Name(result.outcome), Name(PingOutcome::kInterrupted));
      EXPECT_EQ(pinger.Ping(Request("127.0.0.1")).outcome, PingOutcome::kInterrupted);
    }
  });
}

}  // namespace
}  // namespace tarvo
