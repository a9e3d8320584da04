// Routes of every table and both families through rtnetlink: the dump, exact additions and
// deletions, and the kernel's own route lookup for one destination.
#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/linux/netlink_net_tables.h"

namespace tarvo {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// One rtnetlink socket for one exchange.
class RouteSocket {
 public:
  RouteSocket() {
    socket_ = mnl_socket_open(NETLINK_ROUTE);
    if (!socket_) {
      error_ = errno;
      return;
    }
    if (mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
      error_ = errno;
      mnl_socket_close(socket_);
      socket_ = nullptr;
      return;
    }
    portid_ = mnl_socket_get_portid(socket_);
  }
  ~RouteSocket() {
    if (socket_) mnl_socket_close(socket_);
  }
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;

  int error() const { return error_; }

  // Sends `nlh` and runs `each` on every reply message until the exchange ends. 0, or the
  // errno value of the failure (the kernel's own for a refused request).
  int Exchange(nlmsghdr* nlh, const std::function<void(const nlmsghdr*)>& each) {
    if (!socket_) return error_;
    nlh->nlmsg_seq = ++seq_;
    if (mnl_socket_sendto(socket_, nlh, nlh->nlmsg_len) < 0) return errno;
    std::vector<char> buffer(kBufferSize);
    struct Context {
      const std::function<void(const nlmsghdr*)>* each;
    } context{&each};
    auto callback = [](const nlmsghdr* reply, void* data) -> int {
      auto* c = static_cast<Context*>(data);
      (*c->each)(reply);
      // A plain request is answered once (and acknowledged); a dump ends with NLMSG_DONE.
      return MNL_CB_OK;
    };
    bool dump = nlh->nlmsg_flags & NLM_F_DUMP;
    bool acked = nlh->nlmsg_flags & NLM_F_ACK;
    for (;;) {
      ssize_t received = mnl_socket_recvfrom(socket_, buffer.data(), buffer.size());
      if (received < 0) return errno;
      errno = 0;
      int run = mnl_cb_run(buffer.data(), static_cast<size_t>(received), seq_, portid_, callback,
                           &context);
      if (run < 0) return errno ? errno : EIO;
      if (run == MNL_CB_STOP) return 0;  // NLMSG_DONE, or an acknowledgement without error
      if (!dump && !acked) return 0;     // the one answer of a lookup
    }
  }

 private:
  mnl_socket* socket_ = nullptr;
  uint32_t portid_ = 0;
  uint32_t seq_ = 0;
  int error_ = 0;
};

int FamilyOf(int family) {
  return family == 6 ? AF_INET6 : AF_INET;
}
std::size_t AddressLength(int family) {
  return family == 6 ? 16 : 4;
}

std::string AddressText(int family, const void* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(FamilyOf(family), bytes, text, sizeof text);
  return text;
}

std::string DeviceName(uint32_t index) {
  char name[IF_NAMESIZE] = {};
  if (index == 0 || !if_indextoname(index, name)) return {};
  return name;
}

bool PutAddressText(nlmsghdr* nlh, uint16_t type, int family, const std::string& text) {
  unsigned char bytes[16];
  if (inet_pton(FamilyOf(family), text.c_str(), bytes) != 1) return false;
  mnl_attr_put(nlh, type, AddressLength(family), bytes);
  return true;
}

// A route message as a MachineRoute; nothing for other families, nor for cached routes unless
// `lookup` (the answer of a lookup is marked cached).
std::optional<MachineRoute> RouteOfMessage(const nlmsghdr* nlh, bool lookup = false) {
  const auto* rtm = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(nlh));
  if (rtm->rtm_family != AF_INET && rtm->rtm_family != AF_INET6) return std::nullopt;
  if ((rtm->rtm_flags & RTM_F_CLONED) && !lookup) return std::nullopt;
  MachineRoute route;
  route.family = rtm->rtm_family == AF_INET6 ? 6 : 4;
  route.destination = route.family == 6 ? "::" : "0.0.0.0";
  route.prefix = rtm->rtm_dst_len;
  route.table = rtm->rtm_table;
  route.protocol = rtm->rtm_protocol;
  route.scope = rtm->rtm_scope;
  route.type = rtm->rtm_type;
  route.tos = rtm->rtm_tos;
  std::size_t length = AddressLength(route.family);
  const auto* attr = static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(nlh, sizeof *rtm));
  const auto* tail = static_cast<const char*>(mnl_nlmsg_get_payload_tail(nlh));
  for (; mnl_attr_ok(attr, static_cast<int>(tail - reinterpret_cast<const char*>(attr)));
       attr = mnl_attr_next(attr)) {
    bool address = mnl_attr_get_payload_len(attr) >= length;
    switch (mnl_attr_get_type(attr)) {
      case RTA_TABLE:
        route.table = mnl_attr_get_u32(attr);
        break;
      case RTA_DST:
        if (address) route.destination = AddressText(route.family, mnl_attr_get_payload(attr));
        break;
      case RTA_GATEWAY:
        if (address) route.gateway = AddressText(route.family, mnl_attr_get_payload(attr));
        break;
      case RTA_PREFSRC:
        if (address) route.source = AddressText(route.family, mnl_attr_get_payload(attr));
        break;
      case RTA_OIF:
        route.device = DeviceName(mnl_attr_get_u32(attr));
        break;
      case RTA_PRIORITY:
        route.metric = mnl_attr_get_u32(attr);
        break;
      default:
        break;
    }
  }
  return route;
}

// Fills an RTM_NEWROUTE / RTM_DELROUTE request with every attribute of `route`. 0, or the errno
// value the request must fail with.
int PutRoute(nlmsghdr* nlh, const MachineRoute& route) {
  auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
  rtm->rtm_family = static_cast<unsigned char>(FamilyOf(route.family));
  rtm->rtm_dst_len = static_cast<unsigned char>(route.prefix);
  rtm->rtm_tos = static_cast<unsigned char>(route.tos);
  rtm->rtm_table = static_cast<unsigned char>(route.table < 256 ? route.table : RT_TABLE_UNSPEC);
  rtm->rtm_protocol = static_cast<unsigned char>(route.protocol);
  rtm->rtm_scope = static_cast<unsigned char>(route.scope);
  rtm->rtm_type = static_cast<unsigned char>(route.type);
  mnl_attr_put_u32(nlh, RTA_TABLE, route.table);
  if (route.prefix > 0 && !PutAddressText(nlh, RTA_DST, route.family, route.destination))
    return EINVAL;
  if (!route.gateway.empty() && !PutAddressText(nlh, RTA_GATEWAY, route.family, route.gateway))
    return EINVAL;
  if (!route.source.empty() && !PutAddressText(nlh, RTA_PREFSRC, route.family, route.source))
    return EINVAL;
  if (!route.device.empty()) {
    unsigned index = if_nametoindex(route.device.c_str());
    if (index == 0) return ENODEV;
    mnl_attr_put_u32(nlh, RTA_OIF, index);
  }
  if (route.metric) mnl_attr_put_u32(nlh, RTA_PRIORITY, route.metric);
  return 0;
}

int WriteMachineRoute(const MachineRoute& route, uint16_t type, uint16_t flags) {
  RouteSocket socket;
  if (socket.error()) return socket.error();
  std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
  nlmsghdr* nlh = mnl_nlmsg_put_header(buffer.data());
  nlh->nlmsg_type = type;
  nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | flags;
  if (int refused = PutRoute(nlh, route)) return refused;
  return socket.Exchange(nlh, [](const nlmsghdr*) {});
}

}  // namespace

TableRead<MachineRoute> NetlinkNetTables::ReadMachineRoutes() {
  TableRead<MachineRoute> read;
  RouteSocket socket;
  if (socket.error()) {
    read.status = ReadStatus::QueryFailed;
    read.error = socket.error();
    return read;
  }
  std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
  nlmsghdr* nlh = mnl_nlmsg_put_header(buffer.data());
  nlh->nlmsg_type = RTM_GETROUTE;
  nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
  rtm->rtm_family = AF_UNSPEC;
  int failed = socket.Exchange(nlh, [&](const nlmsghdr* reply) {
    if (reply->nlmsg_type != RTM_NEWROUTE) return;
    std::optional<MachineRoute> route = RouteOfMessage(reply);
    if (route && route->table != RT_TABLE_LOCAL) read.rows.push_back(*route);
  });
  if (failed) {
    read.status = ReadStatus::ReadFailed;
    read.error = failed;
    read.rows.clear();
  }
  return read;
}

// An IPv4 route whose destination, TOS and metric an other route already has (pppd's
// "default dev ppp0" beside a default route of metric 0 being put back) is added after it, as
// `ip route append` does; IPv6 would merge the two into one multipath route instead.
int NetlinkNetTables::AddMachineRoute(const MachineRoute& route) {
  int result = WriteMachineRoute(route, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL);
  if (result == EEXIST && route.family == 4)
    result = WriteMachineRoute(route, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_APPEND);
  return result;
}

int NetlinkNetTables::DeleteMachineRoute(const MachineRoute& route) {
  return WriteMachineRoute(route, RTM_DELROUTE, 0);
}

std::optional<MachineRoute> NetlinkNetTables::RouteTo(const std::string& destination) {
  RouteSocket socket;
  if (socket.error()) return std::nullopt;
  std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
  nlmsghdr* nlh = mnl_nlmsg_put_header(buffer.data());
  nlh->nlmsg_type = RTM_GETROUTE;
  nlh->nlmsg_flags = NLM_F_REQUEST;
  auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
  rtm->rtm_family = AF_INET;
  rtm->rtm_dst_len = 32;
  if (!PutAddressText(nlh, RTA_DST, 4, destination)) return std::nullopt;
  std::optional<MachineRoute> answer;
  int failed = socket.Exchange(nlh, [&](const nlmsghdr* reply) {
    if (reply->nlmsg_type == RTM_NEWROUTE) answer = RouteOfMessage(reply, true);
  });
  if (failed || !answer || answer->type != RTN_UNICAST || answer->device.empty())
    return std::nullopt;
  return HostRouteAlong(destination, *answer);
}

}  // namespace tarvo
