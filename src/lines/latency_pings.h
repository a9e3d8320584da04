#pragma once
// The echo requests of the two latency tests.
#include <string>

#include "platform/pinger.h"

namespace tarvo {

// The batch test: 56 data bytes, TTL 64, no IP options or flags, 4000 ms for the reply.
inline PingRequest BatchPingRequest(std::string host) {
  constexpr int kPayloadBytes = 56, kTtl = 64, kTimeoutMs = 4000;
  return PingRequest{std::move(host), kPayloadBytes, kTtl, kTimeoutMs};
}

// The single test: 32 data bytes, 1000 ms for the reply, the system's usual TTL of 64.
inline PingRequest SinglePingRequest(std::string host) {
  constexpr int kPayloadBytes = 32, kTtl = 64, kTimeoutMs = 1000;
  return PingRequest{std::move(host), kPayloadBytes, kTtl, kTimeoutMs};
}

}  // namespace tarvo
