#pragma once
// A second network namespace joined to the current one by a veth pair: a real host on a real
// link, for tests of the Linux backends (a line to ping, a gateway). Made inside the namespace
// of TARVO_IN_NETNS; the peer namespace, both ends of the pair and their addresses vanish when
// the object goes.
#include <string>

#include "support/namespace_holder.h"

namespace tarvo::testing {

class PeerNetns {
 public:
  // `localLink` here with `localCidr` ("10.9.0.1/24"), `peerLink` in the peer's namespace with
  // `peerCidr`; both up, and the peer's loopback too.
  PeerNetns(const std::string& localLink, const std::string& localCidr, const std::string& peerLink,
            const std::string& peerCidr);
  PeerNetns(const PeerNetns&) = delete;
  PeerNetns& operator=(const PeerNetns&) = delete;

  // Runs a command line inside the peer's namespace (through /bin/sh); its standard output.
  // Fails the test when it exits non-zero.
  std::string Sh(const std::string& command) const;

  // The peer's namespace, for setns(2): "/proc/<pid>/ns/net" of the process that holds it.
  std::string NamespacePath() const;

 private:
  NamespaceHolder holder_;
};

}  // namespace tarvo::testing
