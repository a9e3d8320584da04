/*
 * Builds a veth pair with one end in the current namespace and the other moved into a namespace
 * kept alive by a NamespaceHolder. It addresses and raises both ends, and runs commands on the
 * peer side through nsenter.
 */
#include "support/peer_netns.h"

#include <gtest/gtest.h>

#include "support/netns.h"

namespace tarvo::testing {
namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so the whole command reaches sh
  // -c as one argument; e.g. it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

PeerNetns::PeerNetns(const std::string& localLink, const std::string& localCidr,
                     const std::string& peerLink, const std::string& peerCidr) {
  if (!holder_.made()) {
    ADD_FAILURE() << "cannot make the peer namespace";
    return;
  }
  testing::Sh("ip link add " + localLink + " type veth peer name " + peerLink + " netns " +
              std::to_string(holder_.pid()));
  testing::Sh("ip addr add " + localCidr + " dev " + localLink + " && ip link set " + localLink +
              " up");
  // Unqualified Sh is the member, so this line runs inside the peer namespace while the two above
  // run here.
  Sh("ip link set lo up && ip addr add " + peerCidr + " dev " + peerLink + " && ip link set " +
     peerLink + " up");
}

std::string PeerNetns::Sh(const std::string& command) const {
  return testing::Sh("nsenter --net=" + NamespacePath() + " sh -c " + ShellQuoted(command));
}

std::string PeerNetns::NamespacePath() const {
  return holder_.Path();
}

}  // namespace tarvo::testing
