#pragma once
// Looks up the IPv4 address of a line server's host name away from the caller's thread, for the
// dial-up backends: the answer comes back on the scheduler's thread, and once the owner is gone,
// a late answer is dropped.
#include <memory>
#include <optional>
#include <string>

#include "platform/dialer.h"

namespace tarvo {

class Scheduler;

// The server as a dotted IPv4 address: itself, or its host name resolved (blocking); nothing
// else.
std::optional<std::string> ServerAddress(const std::string& server);

class ServerLookups {
 public:
  // Without a scheduler every look-up answers at once, on the caller's thread.
  explicit ServerLookups(Scheduler* scheduler);
  ~ServerLookups();
  ServerLookups(const ServerLookups&) = delete;
  ServerLookups& operator=(const ServerLookups&) = delete;

  // As Dialer::LookUpServer.
  void LookUp(const std::string& server, Dialer::ServerLookupDone done);

 private:
  struct Mailbox;
  std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace tarvo
