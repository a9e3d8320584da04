#pragma once
// A process that sleeps in a network namespace of its own until its holder goes: the namespace
// lives exactly as long as the object. Shared by the tests' peer namespaces and the benchmarks'
// ping peers; header-only and free of the test framework for the benchmarks.
#include <fcntl.h>
#include <sched.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>

namespace tarvo::testing {

// In a child just forked: closes every descriptor but the standard ones and these two, so that
// the child keeps no other object's pipe open (whose end it would then never see).
inline void CloseAllDescriptorsBut(int keep, int alsoKeep) {
  auto closeRange = [](int first, int last) {
    if (first <= last) ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
  };
  int low = std::min(keep, alsoKeep), high = std::max(keep, alsoKeep);
  closeRange(STDERR_FILENO + 1, low - 1);
  closeRange(low + 1, high - 1);
  closeRange(high + 1, std::numeric_limits<int>::max());
}

class NamespaceHolder {
 public:
  // Forks the holder and waits until its namespace is made; made() says whether it was.
  NamespaceHolder() {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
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
    made_ = pid_ > 0 && ::read(ready[0], &made, 1) == 1 && made == 1;
    ::close(ready[0]);
  }
  ~NamespaceHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  NamespaceHolder(const NamespaceHolder&) = delete;
  NamespaceHolder& operator=(const NamespaceHolder&) = delete;

  bool made() const { return made_; }
  // The holder's process id (for "ip link ... netns <pid>" and nsenter -t).
  pid_t pid() const { return pid_; }
  // The namespace, for setns(2) and nsenter --net=.
  std::string Path() const { return "/proc/" + std::to_string(pid_) + "/ns/net"; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the holder sleeps until this end closes
  bool made_ = false;
};

}  // namespace tarvo::testing
