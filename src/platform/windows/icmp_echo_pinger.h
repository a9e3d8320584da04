#pragma once
// Pings through the system's ICMP service (IcmpSendEcho2): no raw socket and no privilege needed.
#include <memory>

#include "platform/pinger.h"

namespace tarvo {

class IcmpEchoPinger : public Pinger {
 public:
  IcmpEchoPinger();
  ~IcmpEchoPinger() override;
  IcmpEchoPinger(const IcmpEchoPinger&) = delete;
  IcmpEchoPinger& operator=(const IcmpEchoPinger&) = delete;

  PingResult Ping(const PingRequest& request) override;
  void Interrupt() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvo
