/*
 * Resolves a server name to dotted IPv4 text, either blocking on the caller's thread or on a
 * detached thread whose answer is posted to the scheduler. The shared Mailbox outlives
 * ServerLookups. The destructor clears its scheduler under the mutex, so a thread that finishes
 * later posts nothing.
 */
#include "platform/server_lookups.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

#include <mutex>
#include <system_error>
#include <thread>

#include "platform/scheduler.h"
#include "util/address_checks.h"

namespace tarvo {

std::optional<std::string> ServerAddress(const std::string& server) {
  if (IsDottedIpv4(server)) return server;
  if (!IsHostName(server)) return std::nullopt;
#ifdef _WIN32
  // Each thread that resolves holds the socket library for the look-up.
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  struct Release {
    ~Release() { ::WSACleanup(); }
  } release;
#endif
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* results = nullptr;
  // Only the first IPv4 result is used. A failed look-up or an empty result gives nothing.
  if (::getaddrinfo(server.c_str(), nullptr, &hints, &results) != 0 || !results)
    return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(results);
  // The text is checked again, so a conversion that left the zeroed buffer empty gives nothing.
  if (!IsDottedIpv4(text)) return std::nullopt;
  return std::string(text);
}

// Answers cross here from their threads to the scheduler's.
struct ServerLookups::Mailbox {
  std::mutex mutex;
  Scheduler* scheduler = nullptr;  // null once the owner is gone
};

ServerLookups::ServerLookups(Scheduler* scheduler) : mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->scheduler = scheduler;
}

ServerLookups::~ServerLookups() {
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->scheduler = nullptr;
}

void ServerLookups::LookUp(const std::string& server, Dialer::ServerLookupDone done) {
  // A missing scheduler, a dotted address or an invalid name answers at once on the caller's
  // thread.
  if (!mailbox_->scheduler || !IsHostName(server) || IsDottedIpv4(server)) {
    done(ServerAddress(server));
    return;
  }
  try {
    // The thread holds its own copies of the mailbox pointer, server and callback, and touches
    // nothing of this object.
    std::thread([mailbox = mailbox_, server, done]() mutable {
      std::optional<std::string> address = ServerAddress(server);
      std::lock_guard lock(mailbox->mutex);
      // Posting while the lock is held keeps the destructor from clearing the scheduler between
      // the check and the post.
      if (mailbox->scheduler)
        mailbox->scheduler->Post([done = std::move(done), address] { done(address); });
    }).detach();
  } catch (const std::system_error&) {
    done(std::nullopt);  // no thread to spare: the name stays unresolved
  }
}

}  // namespace tarvo
