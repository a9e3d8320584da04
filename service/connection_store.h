#pragma once
// Live links, as clients dialled with issued credentials report them: one row per account and
// connection identifier, forgotten when no report has come for the stale time.
#include <cstdint>
#include <map>
#include <string>

#include "database_pool.h"

namespace tarvo::service {

struct ConnectionReport {
  int64_t accountId = 0;
  int maxConnections = 1;
  std::string uniqueId;
  std::string serverIp;
  std::string clientIp;
  std::string peerIp;        // the client's address as it saw it at login
  std::string reportedFrom;  // the address the report came from
  int64_t sentBytes = 0;
  int64_t receivedBytes = 0;
  int64_t onlineMs = 0;
};

class ConnectionStore {
 public:
  explicit ConnectionStore(DatabasePool& pool) : pool_(pool) {}

  // Records the report. The account's live links are ranked by when they were first reported;
  // a link ranked beyond the account's limit is refused (false) and forgotten, so the links
  // that came first keep working.
  bool Report(const ConnectionReport& report, int64_t now, int64_t staleSeconds);
  // Live links per server address.
  std::map<std::string, int> LiveLinksByServer(int64_t now, int64_t staleSeconds);
  int LiveLinks(int64_t accountId, int64_t now, int64_t staleSeconds);

 private:
  DatabasePool& pool_;
};

}  // namespace tarvo::service
