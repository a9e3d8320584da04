#include "platform/linux/icmp_pinger.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
// After the C library's network headers, which the kernel headers defer to.
#include <linux/errqueue.h>
#include <linux/icmp.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tarvo {
namespace {

using Clock = std::chrono::steady_clock;

// ICMP message types the pinger sends or understands.
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;

constexpr uint8_t kIcmpProtocol = 1;
constexpr size_t kIcmpHeaderBytes = 8;
constexpr size_t kMinIpHeaderBytes = 20;
constexpr size_t kMaxIpHeaderBytes = 60;
constexpr size_t kCookieBytes = 8;  // at the start of the payload, as far as the payload goes
constexpr int kMinTtl = 1;
constexpr int kMaxTtl = 255;

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

uint16_t ReadBigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void WriteBigEndian16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

// The Internet checksum (one's complement sum of 16-bit words), in network byte order.
uint16_t InternetChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += ReadBigEndian16(data + i);
  if (size % 2) sum += static_cast<uint32_t>(data[size - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint64_t MixBits(uint64_t x) {  // splitmix64 finaliser: distinct inputs give distinct outputs
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// What identifies one echo request among the ICMP traffic of the machine.
struct Echo {
  IcmpPinger::SocketKind kind;
  in_addr target;
  uint16_t identifier;  // raw sockets only: the kernel sets it on datagram sockets
  uint16_t sequence;
  uint8_t cookie[kCookieBytes];
  size_t payloadBytes;

  size_t CookieBytes() const { return payloadBytes < kCookieBytes ? payloadBytes : kCookieBytes; }
};

std::vector<uint8_t> BuildEchoRequest(const Echo& echo) {
  std::vector<uint8_t> packet(kIcmpHeaderBytes + echo.payloadBytes);
  packet[0] = kEchoRequest;
  WriteBigEndian16(&packet[4], echo.identifier);
  WriteBigEndian16(&packet[6], echo.sequence);
  uint8_t* payload = packet.data() + kIcmpHeaderBytes;
  std::memcpy(payload, echo.cookie, echo.CookieBytes());
  for (size_t i = echo.CookieBytes(); i < echo.payloadBytes; ++i)
    payload[i] = static_cast<uint8_t>(i);
  WriteBigEndian16(&packet[2], InternetChecksum(packet.data(), packet.size()));
  return packet;
}

// The echo header at `icmp` (type and code already judged) names this request.
bool NamesThisEcho(const uint8_t* icmp, const Echo& echo) {
  if (ReadBigEndian16(icmp + 6) != echo.sequence) return false;
  return echo.kind == IcmpPinger::SocketKind::kDatagram ||
         ReadBigEndian16(icmp + 4) == echo.identifier;
}

enum class Answer { kNone, kReply, kError };

// An ICMP message as read from the socket (without IP header), from `source`.
Answer JudgeIcmp(const uint8_t* icmp, size_t size, in_addr source, const Echo& echo) {
  if (size < kIcmpHeaderBytes) return Answer::kNone;
  const uint8_t type = icmp[0];
  if (type == kEchoReply) {
    if (source.s_addr != echo.target.s_addr || !NamesThisEcho(icmp, echo)) return Answer::kNone;
    if (size < kIcmpHeaderBytes + echo.CookieBytes()) return Answer::kNone;
    bool cookie = std::memcmp(icmp + kIcmpHeaderBytes, echo.cookie, echo.CookieBytes()) == 0;
    return cookie ? Answer::kReply : Answer::kNone;
  }
  if (type != kDestinationUnreachable && type != kTimeExceeded && type != kParameterProblem) {
    return Answer::kNone;
  }
  // An error quotes the IP header and at least the first 8 bytes of the request it is about.
  const uint8_t* quoted = icmp + kIcmpHeaderBytes;
  size_t quotedSize = size - kIcmpHeaderBytes;
  if (quotedSize < kMinIpHeaderBytes || quoted[0] >> 4 != 4) return Answer::kNone;
  size_t quotedHeader = (quoted[0] & 0x0f) * 4u;
  if (quotedHeader < kMinIpHeaderBytes || quotedSize < quotedHeader + kIcmpHeaderBytes)
    return Answer::kNone;
  if (quoted[9] != kIcmpProtocol || std::memcmp(quoted + 16, &echo.target.s_addr, 4) != 0)
    return Answer::kNone;
  const uint8_t* request = quoted + quotedHeader;
  return request[0] == kEchoRequest && NamesThisEcho(request, echo) ? Answer::kError
                                                                    : Answer::kNone;
}

// A packet read from a raw socket starts with its IP header.
Answer JudgeRawPacket(const uint8_t* packet, size_t size, in_addr source, const Echo& echo) {
  if (size < kMinIpHeaderBytes || packet[0] >> 4 != 4) return Answer::kNone;
  size_t header = (packet[0] & 0x0f) * 4u;
  if (header < kMinIpHeaderBytes || size < header) return Answer::kNone;
  return JudgeIcmp(packet + header, size - header, source, echo);
}

std::optional<in_addr> Resolve(const std::string& host) {
  in_addr address{};
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return std::nullopt;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

Fd OpenIcmpSocket(IcmpPinger::SocketKind kind) {
  int type = kind == IcmpPinger::SocketKind::kDatagram ? SOCK_DGRAM : SOCK_RAW;
  return Fd(::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
}

// The socket refused for lack of rights, as opposed to a machine out of descriptors or memory.
bool RefusedForRights(int error) {
  return error == EACCES || error == EPERM;
}

bool SetIntOption(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// TTL as asked, no "don't fragment" flag; ICMP errors reported on datagram sockets; raw sockets
// spared every ICMP message that is neither a reply nor an error about a request.
bool ConfigureSocket(int fd, IcmpPinger::SocketKind kind, int ttl) {
  if (!SetIntOption(fd, IPPROTO_IP, IP_TTL, ttl)) return false;
  if (!SetIntOption(fd, IPPROTO_IP, IP_MTU_DISCOVER, IP_PMTUDISC_DONT)) return false;
  if (kind == IcmpPinger::SocketKind::kDatagram) return SetIntOption(fd, IPPROTO_IP, IP_RECVERR, 1);
  icmp_filter filter{};
  filter.data = ~((1u << kEchoReply) | (1u << kDestinationUnreachable) | (1u << kTimeExceeded) |
                  (1u << kParameterProblem));
  return ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

timespec ToTimespec(Clock::duration span) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

std::chrono::microseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

}  // namespace

struct IcmpPingerState {
  explicit IcmpPingerState(std::optional<IcmpPinger::SocketKind> forced)
      : forced(forced), interruptFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::random_device seed;
    identifier = static_cast<uint16_t>(seed());
    cookieKey = static_cast<uint64_t>(seed()) << 32 | seed();
    counter = seed();
  }
  ~IcmpPingerState() {
    if (interruptFd >= 0) ::close(interruptFd);
  }

  const std::optional<IcmpPinger::SocketKind> forced;
  const int interruptFd;  // readable once interrupted
  std::atomic<bool> interrupted{false};
  uint16_t identifier = 0;
  uint64_t cookieKey = 0;
  std::atomic<uint32_t> counter{0};
};

namespace {

struct Outcome {
  PingOutcome outcome;
  int error = 0;
};

// Opens the socket of one ping: the forced kind, or a datagram socket falling back to raw.
Fd OpenPingSocket(std::optional<IcmpPinger::SocketKind> forced, IcmpPinger::SocketKind& kind) {
  kind = forced.value_or(IcmpPinger::SocketKind::kDatagram);
  Fd fd = OpenIcmpSocket(kind);
  if (!fd.valid() && !forced && RefusedForRights(errno)) {
    kind = IcmpPinger::SocketKind::kRaw;
    fd = OpenIcmpSocket(kind);
  }
  return fd;
}

// Reads the error queue of a datagram socket: an ICMP error about the request ends the ping.
std::optional<Outcome> ReadQueuedError(int fd, const Echo& echo, std::vector<uint8_t>& buffer) {
  for (;;) {
    alignas(cmsghdr) char control[512];
    iovec data{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t size = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (size < 0) return std::nullopt;  // drained
    // The queued data is the request the error is about.
    if (static_cast<size_t>(size) < kIcmpHeaderBytes || !NamesThisEcho(buffer.data(), echo))
      continue;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
      sock_extended_err report;
      std::memcpy(&report, CMSG_DATA(c), sizeof report);
      if (report.ee_origin == SO_EE_ORIGIN_LOCAL)
        return Outcome{PingOutcome::kFailed, static_cast<int>(report.ee_errno)};
      if (report.ee_origin != SO_EE_ORIGIN_ICMP) continue;
      if (report.ee_type == kDestinationUnreachable || report.ee_type == kTimeExceeded ||
          report.ee_type == kParameterProblem) {
        return Outcome{PingOutcome::kIcmpError};
      }
    }
  }
}

void ClearPendingError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
}

// Reads every waiting packet; the answer to the request when one of them is.
std::optional<Answer> ReadPackets(int fd, const Echo& echo, std::vector<uint8_t>& buffer) {
  for (;;) {
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t size = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0) return std::nullopt;  // drained (or a pending error, read from its queue)
    Answer answer = echo.kind == IcmpPinger::SocketKind::kRaw
                        ? JudgeRawPacket(buffer.data(), size, from.sin_addr, echo)
                        : JudgeIcmp(buffer.data(), size, from.sin_addr, echo);
    if (answer != Answer::kNone) return answer;
  }
}

// Waits for the answer to the request until `deadline`; looks at least once, even when the
// deadline has passed (a zero time-out still sees a reply that is already there).
Outcome AwaitAnswer(int fd, int interruptFd, const Echo& echo, Clock::time_point deadline) {
  std::vector<uint8_t> buffer(kMaxIpHeaderBytes + kIcmpHeaderBytes +
                              std::max(echo.payloadBytes, kMaxIpHeaderBytes + kIcmpHeaderBytes));
  for (;;) {
    Clock::time_point now = Clock::now();
    timespec remaining = ToTimespec(now < deadline ? deadline - now : Clock::duration::zero());
    pollfd watched[2] = {{fd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
    int ready = ::ppoll(watched, interruptFd >= 0 ? 2 : 1, &remaining, nullptr);
    if (ready < 0 && errno != EINTR) return {PingOutcome::kFailed, errno};
    if (ready > 0) {
      if (interruptFd >= 0 && watched[1].revents) return {PingOutcome::kInterrupted};
      if (watched[0].revents & POLLERR) {
        if (auto error = ReadQueuedError(fd, echo, buffer)) return *error;
        ClearPendingError(fd);  // an error about something else: keep waiting
      }
      if (watched[0].revents & POLLIN) {
        if (auto answer = ReadPackets(fd, echo, buffer)) {
          return {*answer == Answer::kReply ? PingOutcome::kReply : PingOutcome::kIcmpError};
        }
      }
    }
    // Other machines' ICMP traffic does not keep a ping waiting past its time-out.
    if (Clock::now() >= deadline) return {PingOutcome::kTimedOut};
  }
}

PingResult Without(PingOutcome outcome, int error = 0) {
  PingResult result;
  result.outcome = outcome;
  result.error = error;
  return result;
}

PingResult Finish(PingResult result, Outcome outcome) {
  result.outcome = outcome.outcome;
  result.error = outcome.error;
  return result;
}

PingResult SendAndAwait(IcmpPingerState& state, const PingRequest& request, in_addr target) {
  PingResult result;
  result.address = Dotted(target);

  Echo echo{};
  Fd fd = OpenPingSocket(state.forced, echo.kind);
  if (!fd.valid() || !ConfigureSocket(fd.get(), echo.kind, request.ttl))
    return Finish(result, {PingOutcome::kFailed, errno});

  uint32_t number = state.counter.fetch_add(1, std::memory_order_relaxed);
  echo.target = target;
  echo.identifier = state.identifier;
  echo.sequence = static_cast<uint16_t>(number);
  uint64_t cookie = MixBits(state.cookieKey ^ number);
  std::memcpy(echo.cookie, &cookie, kCookieBytes);
  echo.payloadBytes = static_cast<size_t>(request.payloadBytes);
  std::vector<uint8_t> packet = BuildEchoRequest(echo);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  if (state.interrupted.load()) return Finish(result, {PingOutcome::kInterrupted});
  Clock::time_point sent = Clock::now();
  ssize_t written;
  do {
    written = ::sendto(fd.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return Finish(result, {PingOutcome::kFailed, errno});

  Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(request.timeoutMs, 0));
  Outcome outcome = AwaitAnswer(fd.get(), state.interruptFd, echo, deadline);
  result.elapsed = Since(sent);
  return Finish(result, outcome);
}

}  // namespace

IcmpPinger::IcmpPinger() : state_(std::make_shared<IcmpPingerState>(std::nullopt)) {}

IcmpPinger::IcmpPinger(SocketKind kind) : state_(std::make_shared<IcmpPingerState>(kind)) {}

IcmpPinger::~IcmpPinger() = default;

PingResult IcmpPinger::Ping(const PingRequest& request) {
  std::shared_ptr<IcmpPingerState> state = state_;  // kept alive until this ping ends
  try {
    if (state->interrupted.load()) return Without(PingOutcome::kInterrupted);
    if (request.payloadBytes < 0 || request.payloadBytes > PingRequest::kMaxPayloadBytes ||
        request.ttl < kMinTtl || request.ttl > kMaxTtl) {
      return Without(PingOutcome::kFailed, EINVAL);
    }
    std::optional<in_addr> target = Resolve(request.host);
    if (!target) return Without(PingOutcome::kUnresolved);
    return SendAndAwait(*state, request, *target);
  } catch (...) {  // out of memory: this ping fails, nothing else
    return Without(PingOutcome::kFailed, ENOMEM);
  }
}

void IcmpPinger::Interrupt() {
  state_->interrupted = true;
  if (state_->interruptFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(state_->interruptFd, &one, sizeof one);
  }
}

std::optional<IcmpPinger::SocketKind> IcmpPinger::UsableKind() {
  for (SocketKind kind : {SocketKind::kDatagram, SocketKind::kRaw}) {
    if (OpenIcmpSocket(kind).valid()) return kind;
  }
  return std::nullopt;
}

}  // namespace tarvo
