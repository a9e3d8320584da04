#pragma once
// A stand-in account service on loopback that answers each path with a canned reply and
// records every request, for controller tests that need a reply the real service would only
// give in a particular account state.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace tarvo::testing {

struct RecordedRequest {
  std::string method;  // "GET" or "POST"
  std::string path;
  std::string query;  // raw query text after "?", empty for none
  std::vector<std::pair<std::string, std::string>> form;  // decoded form fields, in order
  std::string Field(const std::string& name) const;
};

class CannedService {
 public:
  // Replies are written in `codePage` (the deployment's code page of service replies).
  explicit CannedService(std::string codePage = "GBK");

  std::string HostAndPort() const { return server_.HostAndPort(); }

  // Every request to `path` (without the query) answers `body` with status 200.
  void Reply(const std::string& path, const std::string& body);
  // Every request to `path` answers status 500.
  void Fail(const std::string& path);
  // Paths without a reply answer 404.

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> Requests(const std::string& path) const;
  void ClearRequests();

 private:
  void Handle(const std::string& method, const httplib::Request& req, httplib::Response& res);

  std::string codePage_;
  LoopbackServer server_;
  mutable std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> replies_;  // nullopt: fail
  std::vector<RecordedRequest> requests_;
};

}  // namespace tarvo::testing
