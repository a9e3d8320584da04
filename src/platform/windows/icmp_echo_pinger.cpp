#include "platform/windows/icmp_echo_pinger.h"

// The ICMP declarations need the socket and IP Helper ones before them.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <chrono>
#include <string>
#include <vector>

namespace tarvo {

namespace {

using Clock = std::chrono::steady_clock;

// The first IPv4 address of `host` (dotted or a name), or none.
bool Resolve(const std::string& host, in_addr& address) {
  if (host.empty()) return false;
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

struct IcmpEchoPinger::State {
  // Set once by Interrupt (manual reset): every wait ends and every later ping is refused.
  HANDLE interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool socketsStarted = false;
};

IcmpEchoPinger::IcmpEchoPinger() : state_(std::make_unique<State>()) {
  WSADATA data;
  state_->socketsStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

IcmpEchoPinger::~IcmpEchoPinger() {
  CloseHandle(state_->interrupted);
  if (state_->socketsStarted) WSACleanup();
}

void IcmpEchoPinger::Interrupt() {
  SetEvent(state_->interrupted);
}

PingResult IcmpEchoPinger::Ping(const PingRequest& request) {
  PingResult result;
  if (WaitForSingleObject(state_->interrupted, 0) == WAIT_OBJECT_0) {
    result.outcome = PingOutcome::kInterrupted;
    return result;
  }
  in_addr address{};
  if (!Resolve(request.host, address)) {
    result.outcome = PingOutcome::kUnresolved;
    return result;
  }
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  result.address = dotted;
  if (request.payloadBytes < 0 || request.payloadBytes > PingRequest::kMaxPayloadBytes ||
      request.ttl < 1 || request.ttl > 255 || request.timeoutMs < 0) {
    result.error = ERROR_INVALID_PARAMETER;
    return result;
  }

  HANDLE icmp = IcmpCreateFile();
  if (icmp == INVALID_HANDLE_VALUE) {
    result.error = static_cast<int>(GetLastError());
    return result;
  }
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<char> payload(static_cast<std::size_t>(request.payloadBytes), 'T');
  // The reply buffer stays with a request the system may still complete after an interrupt.
  const DWORD replySize = static_cast<DWORD>(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8 + 64);
  auto* reply = new std::vector<char>(replySize);
  IP_OPTION_INFORMATION options{};
  options.Ttl = static_cast<UCHAR>(request.ttl);
  const Clock::time_point sent = Clock::now();
  DWORD answered = IcmpSendEcho2(icmp, done, nullptr, nullptr, address.s_addr, payload.data(),
                                 static_cast<WORD>(payload.size()), &options, reply->data(),
                                 replySize, static_cast<DWORD>(request.timeoutMs));
  bool interrupted = false;
  if (answered == 0 && GetLastError() == ERROR_IO_PENDING) {
    HANDLE waits[] = {done, state_->interrupted};
    // The system ends the request at its time-out; a little more is allowed for its bookkeeping.
    DWORD woke =
        WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(request.timeoutMs) + 1000);
    interrupted = woke == WAIT_OBJECT_0 + 1;
    if (woke == WAIT_OBJECT_0) answered = IcmpParseReplies(reply->data(), replySize);
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
  const DWORD status =
      answered > 0 ? reinterpret_cast<ICMP_ECHO_REPLY*>(reply->data())->Status : IP_REQ_TIMED_OUT;
  IcmpCloseHandle(icmp);
  if (interrupted) {
    result.outcome = PingOutcome::kInterrupted;
    // Left to the request the system may still finish; the program is closing.
  } else {
    delete reply;
    CloseHandle(done);
  }
  if (interrupted) return result;
  if (answered > 0 && status == IP_SUCCESS) {
    result.outcome = PingOutcome::kReply;
  } else if (status == IP_REQ_TIMED_OUT || answered == 0) {
    result.outcome = PingOutcome::kTimedOut;
    const auto waited = std::chrono::milliseconds(request.timeoutMs);
    if (result.elapsed < waited) result.elapsed = waited;
  } else {
    result.outcome = PingOutcome::kIcmpError;
  }
  return result;
}

}  // namespace tarvo
