#pragma once
// An HTTP server on 127.0.0.1 and a free port, run on its own thread for one test.
#include <httplib.h>

#include <string>
#include <thread>

namespace tarvo::testing {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  httplib::Server& server() { return server_; }
  // Starts listening; call after the handlers are set.
  void Start();
  void Stop();
  int port() const { return port_; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return "http://" + HostAndPort() + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A loopback port where nothing listens (bound and closed again).
int UnusedLoopbackPort();

}  // namespace tarvo::testing
