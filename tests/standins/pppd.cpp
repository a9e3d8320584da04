// Stand-in for pppd. It reads its options as pppd does (command line, then "file" options files
// with pppd's word rules), insists that the user name and password come only from an owner-only
// file, runs the "pty" command like pppd (through /bin/sh), brings up a TUN link named like
// pppd's ("ifname", else ppp<unit>, else the first free pppN) with the client address, and stays
// up until SIGTERM (exit 5) or ends with a pppd exit status.
//
// Default route, as pppd 2.4.9 does on Linux: with "defaultroute" (and not "nodefaultroute"), once
// the link is up it adds "default dev pppN" (metric 0) when the main table has no default route;
// when it has one through another link, pppd leaves it alone ("not replacing") unless
// "replacedefaultroute" is given, in which case it adds its own, deletes the first default route
// of /proc/net/route, and when it ends puts that route back through the old ioctl (gateway,
// device, metric and flags only: protocol "boot", no preferred source).
//
// TARVO_STANDIN_PPPD       "up" (default); "exit:N" (fail with status N before the link);
//                          "up-then-exit:N:MS" (drop after MS ms); "ignore-term" (up, deaf to
//                          SIGTERM)
// TARVO_STANDIN_PASSWORD_HEX  the password the "server" accepts, hex-encoded; another one ends
//                          with status 19
// TARVO_STANDIN_CLIENT_IP / TARVO_STANDIN_SERVER_IP   the link's addresses
// TARVO_STANDIN_UP_DELAY_MS  negotiation time before the link exists (default 300), and as long
//                          again before it gets its address
// TARVO_STANDIN_RX_BYTES   bytes of packets the "server" sends once the link is up
// TARVO_STANDIN_REPORT_DIR where pppd.<pid>.report is written
#include <arpa/inet.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "standin_common.h"

namespace {

constexpr int kExitOptionError = 2;
constexpr int kExitSignal = 5;
constexpr int kExitHangup = 16;
constexpr int kExitAuthFailed = 19;

const std::set<std::string> kOptionsWithArgument = {"file",
                                                    "pty",
                                                    "unit",
                                                    "ifname",
                                                    "user",
                                                    "password",
                                                    "ipparam",
                                                    "name",
                                                    "remotename",
                                                    "maxfail",
                                                    "holdoff",
                                                    "idle",
                                                    "lcp-echo-interval",
                                                    "lcp-echo-failure",
                                                    "logfd",
                                                    "logfile",
                                                    "mtu",
                                                    "mru",
                                                    "connect",
                                                    "disconnect",
                                                    "init",
                                                    "linkname",
                                                    "plugin",
                                                    "pppol2tp",
                                                    "defaultroute-metric"};
const std::set<std::string> kFlagOptions = {"noauth",
                                            "auth",
                                            "refuse-pap",
                                            "refuse-chap",
                                            "refuse-mschap",
                                            "refuse-mschap-v2",
                                            "refuse-eap",
                                            "require-pap",
                                            "require-chap",
                                            "require-mschap",
                                            "require-mschap-v2",
                                            "nomppe",
                                            "require-mppe",
                                            "require-mppe-40",
                                            "require-mppe-128",
                                            "mppe-stateful",
                                            "nomppe-stateful",
                                            "novj",
                                            "novjccomp",
                                            "nobsdcomp",
                                            "nodeflate",
                                            "noccp",
                                            "defaultroute",
                                            "replacedefaultroute",
                                            "nodefaultroute",
                                            "noipdefault",
                                            "noip",
                                            "nodetach",
                                            "updetach",
                                            "passive",
                                            "persist",
                                            "nopersist",
                                            "debug",
                                            "usepeerdns",
                                            "lock",
                                            "nolock",
                                            "local",
                                            "modem",
                                            "hide-password",
                                            "noaccomp",
                                            "nopcomp",
                                            "ipcp-accept-local",
                                            "ipcp-accept-remote"};

struct Options {
  std::map<std::string, std::string> values;  // last value of each option with an argument
  std::set<std::string> flags;
  std::vector<std::string> all;  // every word, as read
  std::string device;
  std::string userSource, passwordSource;  // "command line" or the file's path
  bool ok = true;
};

struct Source {
  std::string name;        // "command line" or a file path
  bool ownerOnly = false;  // a regular file of mode 0600 belonging to us
};

bool OwnerOnlyFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & 0777) == 0600 && info.st_uid == ::geteuid();
}

// pppd's options-file words: whitespace separates words, double or single quotes enclose one,
// a backslash quotes the next character, and "#" starts a comment to the end of the line.
std::vector<std::string> FileWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    std::string word;
    char quote = (c == '"' || c == '\'') ? c : 0;
    if (quote) ++i;
    while (i < text.size()) {
      c = text[i];
      if (c == '\\' && i + 1 < text.size()) {
        word += text[i + 1];
        i += 2;
        continue;
      }
      if (quote ? c == quote : (std::isspace(static_cast<unsigned char>(c)) || c == '#')) break;
      word += c;
      ++i;
    }
    if (quote && i < text.size()) ++i;
    words.push_back(word);
  }
  return words;
}

void Parse(const std::vector<std::string>& words, const Source& source, Options& options,
           int depth);

void ParseFile(const std::string& path, Options& options, int depth) {
  std::ifstream in(path);
  if (!in || depth > 8) {
    std::fprintf(stderr, "pppd: cannot read options file %s\n", path.c_str());
    options.ok = false;
    return;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Parse(FileWords(text), Source{path, OwnerOnlyFile(path)}, options, depth + 1);
}

void Parse(const std::vector<std::string>& words, const Source& source, Options& options,
           int depth) {
  for (std::size_t i = 0; i < words.size() && options.ok; ++i) {
    const std::string& word = words[i];
    options.all.push_back(word);
    if (!word.empty() && word[0] == '/' && options.device.empty()) {
      options.device = word;
    } else if (kOptionsWithArgument.count(word)) {
      if (i + 1 >= words.size()) {
        std::fprintf(stderr, "pppd: option %s requires an argument\n", word.c_str());
        options.ok = false;
        return;
      }
      const std::string& value = words[++i];
      options.all.push_back(value);
      if (word == "file") {
        ParseFile(value, options, depth);
        continue;
      }
      options.values[word] = value;
      if (word == "user")
        options.userSource = source.ownerOnly ? source.name : "unsafe:" + source.name;
      if (word == "password")
        options.passwordSource = source.ownerOnly ? source.name : "unsafe:" + source.name;
    } else if (kFlagOptions.count(word)) {
      options.flags.insert(word);
    } else {
      std::fprintf(stderr, "pppd: unrecognized option '%s'\n", word.c_str());
      options.ok = false;
    }
  }
}

bool LinkExists(const std::string& name) {
  return ::if_nametoindex(name.c_str()) != 0;
}

std::string ChooseLinkName(const Options& options) {
  auto ifname = options.values.find("ifname");
  if (ifname != options.values.end()) return ifname->second;
  auto unit = options.values.find("unit");
  if (unit != options.values.end() && !LinkExists("ppp" + unit->second))
    return "ppp" + unit->second;
  int n = 0;
  while (LinkExists("ppp" + std::to_string(n))) ++n;
  return "ppp" + std::to_string(n);
}

int OpenTun(const std::string& name) {
  int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, TUNSETIFF, &request) != 0) {
    ::close(fd);
    return -1;
  }
  // No IPv6 chatter on the link, so that its counters hold only what the test sends.
  std::ofstream("/proc/sys/net/ipv6/conf/" + name + "/disable_ipv6") << "1";
  return fd;
}

bool SetAddressesAndUp(const std::string& name, const std::string& client,
                       const std::string& server) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  auto* address = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
  address->sin_family = AF_INET;
  bool ok = ::inet_pton(AF_INET, client.c_str(), &address->sin_addr) == 1 &&
            ::ioctl(s, SIOCSIFADDR, &request) == 0;
  auto* peer = reinterpret_cast<sockaddr_in*>(&request.ifr_dstaddr);
  peer->sin_family = AF_INET;
  ok = ok && ::inet_pton(AF_INET, server.c_str(), &peer->sin_addr) == 1 &&
       ::ioctl(s, SIOCSIFDSTADDR, &request) == 0;
  ok = ok && ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  ok = ok && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
  ::close(s);
  return ok;
}

uint16_t Checksum(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
  if (length % 2) sum += bytes[length - 1] << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return htons(static_cast<uint16_t>(~sum));
}

// ICMP echo replies nobody asked for: counted on arrival, then dropped without an answer.
void SendTraffic(int tun, const std::string& from, const std::string& to, int bytes) {
  constexpr int kPacket = 1000;
  while (bytes > 0) {
    int size = std::min(bytes, kPacket);
    if (size < static_cast<int>(sizeof(iphdr) + sizeof(icmphdr)))
      size = sizeof(iphdr) + sizeof(icmphdr);
    std::vector<uint8_t> packet(static_cast<std::size_t>(size), 0);
    auto* ip = reinterpret_cast<iphdr*>(packet.data());
    ip->version = 4;
    ip->ihl = 5;
    ip->tot_len = htons(static_cast<uint16_t>(size));
    ip->ttl = 64;
    ip->protocol = IPPROTO_ICMP;
    ::inet_pton(AF_INET, from.c_str(), &ip->saddr);
    ::inet_pton(AF_INET, to.c_str(), &ip->daddr);
    ip->check = Checksum(ip, sizeof(iphdr));
    auto* icmp = reinterpret_cast<icmphdr*>(packet.data() + sizeof(iphdr));
    icmp->type = ICMP_ECHOREPLY;
    icmp->checksum = Checksum(icmp, packet.size() - sizeof(iphdr));
    if (::write(tun, packet.data(), packet.size()) < 0) return;
    bytes -= size;
  }
}

pid_t StartPty(const std::string& command) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    ::close(pair[0]);
    ::close(pair[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pair[1]);  // our end (pair[0]) stays open while we run
  return child;
}

// An IPv4 default route as /proc/net/route and the route ioctls know it.
struct OldDefaultRoute {
  std::string device;
  uint32_t gateway = 0;  // network byte order
  uint32_t metric = 0;
  unsigned flags = 0;
};

std::optional<OldDefaultRoute> FirstDefaultRoute() {
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    char device[IFNAMSIZ + 1] = {};
    unsigned destination = 0, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 0;
    if (std::sscanf(line.c_str(), "%16s %x %x %x %u %u %u %x", device, &destination, &gateway,
                    &flags, &refcnt, &use, &metric, &mask) != 8)
      continue;
    if (destination == 0 && mask == 0 && (flags & RTF_UP))
      return OldDefaultRoute{device, gateway, metric, flags};
  }
  return std::nullopt;
}

bool DefaultRouteIoctl(unsigned long request, const std::string& device, uint32_t gateway,
                       uint32_t metric, unsigned flags) {
  rtentry rt{};
  auto* dst = reinterpret_cast<sockaddr_in*>(&rt.rt_dst);
  dst->sin_family = AF_INET;
  auto* mask = reinterpret_cast<sockaddr_in*>(&rt.rt_genmask);
  mask->sin_family = AF_INET;
  auto* via = reinterpret_cast<sockaddr_in*>(&rt.rt_gateway);
  via->sin_family = AF_INET;
  via->sin_addr.s_addr = gateway;
  std::string name = device;
  rt.rt_dev = name.data();
  rt.rt_metric = static_cast<short>(metric + 1);  // the ioctl counts from 1
  rt.rt_flags = static_cast<unsigned short>(flags);
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  bool ok = ::ioctl(s, request, &rt) == 0;
  ::close(s);
  return ok;
}

// pppd's default route for the link, given back when the process ends.
class PppDefaultRoute {
 public:
  void LinkUp(const std::string& link, const std::set<std::string>& flags) {
    if (!flags.count("defaultroute") || flags.count("nodefaultroute")) return;
    std::optional<OldDefaultRoute> old = FirstDefaultRoute();
    if (old && old->device != link) {
      if (!flags.count("replacedefaultroute")) {
        standin::Report("pppd", "defaultroute", "not replacing");
        return;
      }
      replaced_ = old;
    }
    if (!DefaultRouteIoctl(SIOCADDRT, link, 0, 0, RTF_UP)) return;
    link_ = link;
    if (replaced_ && !DefaultRouteIoctl(SIOCDELRT, replaced_->device, replaced_->gateway,
                                        replaced_->metric, replaced_->flags))
      replaced_.reset();
    standin::Report("pppd", "defaultroute", replaced_ ? "replaced" : "added");
  }
  ~PppDefaultRoute() {
    if (link_.empty()) return;
    DefaultRouteIoctl(SIOCDELRT, link_, 0, 0, RTF_UP);
    if (replaced_)
      DefaultRouteIoctl(SIOCADDRT, replaced_->device, replaced_->gateway, replaced_->metric,
                        replaced_->flags);
  }

 private:
  std::string link_;
  std::optional<OldDefaultRoute> replaced_;
};

struct Scenario {
  std::string kind = "up";
  int exitCode = 0;
  int afterMs = 0;
};

Scenario ReadScenario() {
  Scenario scenario;
  auto parts = standin::Split(standin::Env("PPPD", "up"), ':');
  scenario.kind = parts[0];
  if (parts.size() > 1) scenario.exitCode = std::atoi(parts[1].c_str());
  if (parts.size() > 2) scenario.afterMs = std::atoi(parts[2].c_str());
  return scenario;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t handled;
  sigemptyset(&handled);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&handled, s);
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);

  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  Parse(args, Source{"command line", false}, options, 0);
  const std::string me = "pppd";
  for (const auto& word : args) standin::Report(me, "arg", word);
  if (!options.ok) return kExitOptionError;

  standin::Report(me, "user", options.values["user"]);
  standin::Report(me, "user_from", options.userSource);
  standin::Report(me, "password_from", options.passwordSource);
  for (const auto& flag : options.flags) standin::Report(me, "flag", flag);
  // pppd would take credentials from anywhere; the client must give them only in an owner-only
  // file, so anything else fails the dial loudly.
  bool safe = options.passwordSource.rfind('/', 0) == 0 && options.userSource.rfind('/', 0) == 0;
  standin::Report(me, "credentials_safe", safe ? "1" : "0");
  if (!safe) return kExitOptionError;

  Scenario scenario = ReadScenario();
  int delayMs = standin::EnvInt("UP_DELAY_MS", 300);
  std::string client = standin::Env("CLIENT_IP", "10.64.0.2");
  std::string server = standin::Env("SERVER_IP", "10.64.0.1");

  pid_t pty = -1;
  if (options.values.count("pty")) {
    standin::Report(me, "pty", options.values["pty"]);
    pty = StartPty(options.values["pty"]);
  }
  auto stopPty = [&] {
    if (pty > 0) ::kill(pty, SIGTERM);
  };

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  std::string linkName = ChooseLinkName(options);
  standin::Report(me, "ifname", linkName);
  int tun = -1;
  bool up = false;
  PppDefaultRoute defaultRoute;  // declared after nothing that outlives it: given back last
  bool ignoreTerm = scenario.kind == "ignore-term";
  std::string wanted = standin::FromHex(standin::Env("PASSWORD_HEX"));
  bool refused = !wanted.empty() && options.values["password"] != wanted;

  for (;;) {
    long now = elapsedMs();
    if (scenario.kind == "exit" && now >= delayMs) {
      stopPty();
      return scenario.exitCode;
    }
    if (tun < 0 && now >= delayMs) {
      if (refused) {
        stopPty();
        return kExitAuthFailed;
      }
      tun = OpenTun(linkName);
      if (tun < 0) return 1;
    }
    if (tun >= 0 && !up && now >= 2 * delayMs) {
      if (!SetAddressesAndUp(linkName, client, server)) return 1;
      up = true;
      defaultRoute.LinkUp(linkName, options.flags);
      SendTraffic(tun, server, client, standin::EnvInt("RX_BYTES", 0));
      start = Clock::now();  // "up-then-exit" counts from here
    }
    if (up && scenario.kind == "up-then-exit" && elapsedMs() >= scenario.afterMs) {
      stopPty();
      return scenario.exitCode;
    }

    pollfd fds[2] = {{signals, POLLIN, 0}, {tun, POLLIN, 0}};
    ::poll(fds, tun >= 0 ? 2 : 1, 20);
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD) {
          int status = 0;
          if (pty > 0 && ::waitpid(pty, &status, WNOHANG) == pty) {
            pty = -1;
            standin::Report(me, "pty_status", std::to_string(status));
            return kExitHangup;  // the tunnel program ended: pppd sees a hang-up
          }
        } else if (!ignoreTerm) {
          stopPty();
          return kExitSignal;
        }
      }
    }
    if (tun >= 0 && (fds[1].revents & POLLIN)) {
      char packet[2048];
      [[maybe_unused]] ssize_t n = ::read(tun, packet, sizeof packet);
    }
  }
}
