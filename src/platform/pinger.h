#pragma once
// ICMP echo, as the latency tests send it: one echo request to one host, then its reply or the
// time-out. Plain values in and out, so a backend can live in another process later.
#include <chrono>
#include <string>

namespace tarvo {

struct PingRequest {
  std::string host;       // dotted IPv4 address or host name; a name is resolved first
  int payloadBytes = 56;  // data bytes after the 8-byte ICMP header, 0 to kMaxPayloadBytes
  int ttl = 64;           // time to live of the request, 1 to 255
  int timeoutMs = 4000;   // how long to wait for the reply once the request is sent

  static constexpr int kMaxPayloadBytes = 65535 - 20 - 8;  // largest IPv4 datagram less headers
};

enum class PingOutcome {
  kReply,        // the host answered with its echo reply
  kTimedOut,     // nothing answered within the time-out
  kIcmpError,    // an ICMP error came back instead (host or network unreachable, TTL exceeded)
  kUnresolved,   // the host name does not resolve, or the host is empty
  kFailed,       // the request could not be sent (no route, bad argument, no ICMP socket)
  kInterrupted,  // the pinger was interrupted while the program closes
};

struct PingResult {
  PingOutcome outcome = PingOutcome::kFailed;
  // The address the request went to (dotted); empty when there was none.
  std::string address;
  // Round trip of the reply or the ICMP error, measured on a monotonic clock; for a time-out the
  // time waited, which is never less than the time-out.
  std::chrono::microseconds elapsed{0};
  // The system error number of a request that could not be sent, else 0.
  int error = 0;

  // Exactly one echo reply came back from the host.
  bool Replied() const { return outcome == PingOutcome::kReply; }
  // `elapsed` in whole milliseconds, truncated: a reply faster than 1 ms gives 0, a time-out of
  // 1000 ms gives 1000 or more.
  int ElapsedMs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
};

class Pinger {
 public:
  virtual ~Pinger() = default;

  // Sends one echo request and waits for its reply or the time-out. Safe to call from many
  // threads at once; pings in flight never take each other's replies. Never throws.
  virtual PingResult Ping(const PingRequest& request) = 0;

  // Ends every ping in flight at once, and every later one before it is sent, with
  // kInterrupted. For closing the program without waiting for slow pings; cannot be undone.
  virtual void Interrupt() = 0;
};

}  // namespace tarvo
