// Adds and deletes a 20000-route game set through the route steps and, with the same routes,
// through `ip -batch`, inside a network namespace of its own (needs root), and prints both times
// and their ratio. The target: the route steps within 1.3 times `ip -batch` for both.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "net/route_steps.h"
#include "platform/linux/netlink_net_tables.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr char kClient[] = "10.8.0.2";

// Returns true only when the shell command exits with status 0, so any failing step in a chain of
// these calls stops the chain.
bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Measures wall-clock time on the steady clock, in seconds, around one call of the work.
double Seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Destination(std::size_t i) {
  return "20." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".0";
}

// Counts the routes on ppp0 whose printed line begins with "20.", which are the game routes made
// here. It reports 0 when the pipe cannot be opened or no number can be read.
std::size_t GameRouteCount() {
  FILE* pipe = ::popen("ip -4 route show dev ppp0 | grep -c '^20\\.'", "r");
  std::size_t count = 0;
  if (pipe) {
    if (std::fscanf(pipe, "%zu", &count) != 1) count = 0;
    ::pclose(pipe);
  }
  return count;
}

}  // namespace

int main() {
  // The program unshares into a new network namespace, so every link and route it makes lives only
  // there. Exit status 77 is the one test harnesses such as automake's read as "skipped".
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "bench_routes needs root: it makes its own network namespace\n");
    return 77;
  }
  bool ready =
      Run("ip link set lo up") && Run("ip link add tv0 type veth peer name tv1") &&
      Run("ip link set tv1 up && ip link set tv0 up") &&
      Run("ip addr add 192.168.50.2/24 brd + dev tv0") &&
      Run("ip route add default via 192.168.50.1 dev tv0 proto dhcp metric 100") &&
      Run("ip neigh replace 192.168.50.1 lladdr 02:00:00:00:00:01 dev tv0 nud reachable") &&
      Run("ip tuntap add dev ppp0 mode tun") &&
      Run("ip addr add 10.8.0.2 peer 10.8.0.1 dev ppp0") && Run("ip link set ppp0 up");
  if (!ready) {
    std::fprintf(stderr, "could not set up the namespace\n");
    return 1;
  }

  tarvo::NetlinkNetTables tables;
  tarvo::IpHelper helper(tables);
  tarvo::Session session;
  tarvo::RouteSteps steps(helper, session);
  // Fills every slot of the route list, each pointing at the client address set on ppp0.
  const std::size_t count = tarvo::kRouteListCapacity;
  for (std::size_t i = 0; i < count; ++i)
    steps.gameRoutes[i] = {Destination(i), "255.255.255.0", kClient};

  // The same routes as the steps make: straight onto ppp0, with the origin and metric of the
  // table's first row (the default route).
  char add_path[] = "/tmp/bench_routes_addXXXXXX";
  // mkstemp replaces the Xs in place with a unique name and creates the file. Its descriptor is
  // closed at once because the streams below reopen the file by path.
  char del_path[] = "/tmp/bench_routes_delXXXXXX";
  ::close(::mkstemp(add_path));
  ::close(::mkstemp(del_path));
  {
    std::ofstream add(add_path), del(del_path);
    for (std::size_t i = 0; i < count; ++i) {
      add << "route add " << Destination(i) << "/24 dev ppp0 proto dhcp metric 100\n";
      del << "route del " << Destination(i) << "/24 dev ppp0 metric 100\n";
    }
  }

  // Each time starts high so that the first round's measurement always becomes the minimum.
  double steps_add = 1e9, steps_delete = 1e9, ip_add = 1e9, ip_delete = 1e9;
  bool correct = true;
  // Within a round, each add is followed by its delete, so the next add starts from an empty
  // table. After every step the route count is checked against what should be there.
  for (int round = 0; round < kRounds; ++round) {
    steps_add = std::min(steps_add, Seconds([&] { steps.AddGameRoutes(); }));
    correct = correct && GameRouteCount() == count;
    steps_delete = std::min(steps_delete, Seconds([&] { steps.DeleteGameRoutes(); }));
    correct = correct && GameRouteCount() == 0;
    ip_add = std::min(ip_add, Seconds([&] { Run(std::string("ip -batch ") + add_path); }));
    correct = correct && GameRouteCount() == count;
    ip_delete = std::min(ip_delete, Seconds([&] { Run(std::string("ip -batch ") + del_path); }));
    correct = correct && GameRouteCount() == 0;
  }
  std::remove(add_path);
  std::remove(del_path);

  std::printf("%zu game routes, best of %d rounds\n", count, kRounds);
  std::printf("add:    route steps %.3f s   ip -batch %.3f s   ratio %.2f (target <= 1.30)\n",
              steps_add, ip_add, steps_add / ip_add);
  std::printf("delete: route steps %.3f s   ip -batch %.3f s   ratio %.2f (target <= 1.30)\n",
              steps_delete, ip_delete, steps_delete / ip_delete);
  // The times are printed even when a count check failed; only the exit status tells the two cases
  // apart.
  if (!correct) {
    std::fprintf(stderr, "the routing table did not hold the expected routes\n");
    return 1;
  }
  return 0;
}
