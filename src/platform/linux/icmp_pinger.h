#pragma once
// Real ICMP echo on Linux. Every ping opens a socket of its own, so pings from many threads run
// side by side:
// - an unprivileged ICMP datagram socket when net.ipv4.ping_group_range admits the process's
//   group: the kernel gives the socket its own identifier and hands it only its own replies;
// - a raw ICMP socket otherwise (root or CAP_NET_RAW): every socket sees every ICMP packet, so a
//   reply counts only when its identifier, sequence number, source address and the random
//   cookie at the start of its payload are those of the request.
// ICMP errors about the request (unreachable, TTL exceeded) end the ping as kIcmpError.
#include <memory>
#include <optional>

#include "platform/pinger.h"

namespace tarvo {

struct IcmpPingerState;

class IcmpPinger : public Pinger {
 public:
  enum class SocketKind { kDatagram, kRaw };

  // Each ping uses a datagram socket when allowed at that moment and a raw socket otherwise.
  IcmpPinger();
  // Each ping uses this kind of socket only (kFailed when it cannot be opened).
  explicit IcmpPinger(SocketKind kind);
  ~IcmpPinger() override;

  PingResult Ping(const PingRequest& request) override;
  void Interrupt() override;

  // The kind a ping of IcmpPinger() would use now; none when neither kind may be opened.
  static std::optional<SocketKind> UsableKind();

 private:
  // Shared with the pings in flight, so that a ping still running when the pinger is destroyed
  // (the program closing) finishes safely.
  std::shared_ptr<IcmpPingerState> state_;
};

}  // namespace tarvo
