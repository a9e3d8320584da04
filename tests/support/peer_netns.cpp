#include "support/peer_netns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "support/netns.h"

namespace tarvo::testing {
namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void CloseAllDescriptorsBut(int keep, int alsoKeep) {
  auto closeRange = [](int first, int last) {
    if (first <= last) ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
  };
  int low = std::min(keep, alsoKeep), high = std::max(keep, alsoKeep);
  closeRange(STDERR_FILENO + 1, low - 1);
  closeRange(low + 1, high - 1);
  closeRange(high + 1, std::numeric_limits<int>::max());
}

PeerNetns::PeerNetns(const std::string& localLink, const std::string& localCidr,
                     const std::string& peerLink, const std::string& peerCidr) {
  int ready[2], release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for the peer namespace";
    return;
  }
  holder_ = ::fork();
  if (holder_ == 0) {
    // Holds the peer's namespace until the owner closes its end of `release` (and holds nothing
    // else: another object's pipe kept open here would never see its end).
    CloseAllDescriptorsBut(ready[1], release[0]);
    char made = ::unshare(CLONE_NEWNET) == 0 ? 1 : 0;
    if (::write(ready[1], &made, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char made = 0;
  bool up = holder_ > 0 && ::read(ready[0], &made, 1) == 1 && made == 1;
  ::close(ready[0]);
  if (!up) {
    ADD_FAILURE() << "cannot make the peer namespace";
    return;
  }
  testing::Sh("ip link add " + localLink + " type veth peer name " + peerLink + " netns " +
              std::to_string(holder_));
  testing::Sh("ip addr add " + localCidr + " dev " + localLink + " && ip link set " + localLink +
              " up");
  Sh("ip link set lo up && ip addr add " + peerCidr + " dev " + peerLink + " && ip link set " +
     peerLink + " up");
}

PeerNetns::~PeerNetns() {
  if (release_ >= 0) ::close(release_);
  if (holder_ > 0) ::waitpid(holder_, nullptr, 0);
}

std::string PeerNetns::Sh(const std::string& command) const {
  return testing::Sh("nsenter --net=" + NamespacePath() + " sh -c " + ShellQuoted(command));
}

std::string PeerNetns::NamespacePath() const {
  return "/proc/" + std::to_string(holder_) + "/ns/net";
}

}  // namespace tarvo::testing
