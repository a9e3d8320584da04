#pragma once
// The reference account-and-line service, embeddable: the client's demo mode and the tests run
// it in-process on a loopback port; tarvo-service runs it as a program.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "protocol/deployment.h"

namespace tarvo::service {

// The demo account seeded by CreateDemoDatabase.
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "demo2026";

// A fresh database with the demo data (areas, lines, route sets, the demo account, cards);
// an existing file is replaced.
void CreateDemoDatabase(const std::filesystem::path& file, const Deployment& deployment);

class ReferenceService {
 public:
  // Serves `database` on `address`; port 0 picks a free port at Start().
  ReferenceService(const Deployment& deployment, std::filesystem::path database,
                   std::string address = "127.0.0.1", int port = 0);
  ~ReferenceService();
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Binds and starts serving on a thread of its own; raises std::runtime_error on failure.
  void Start();
  void Stop();
  int port() const;
  std::string HostAndPort() const;  // "127.0.0.1:port"

  // Before Start(): where the service reads the time (tests move it on); pages under
  // /tarvoclient199/ taken from files of the same name in `folder` in place of the built-in
  // ones; a line per request ("method path status", never a query or a body) to `log`.
  void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
  void SetPagesFolder(std::filesystem::path folder);
  void SetRequestLog(std::function<void(const std::string&)> log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo::service
