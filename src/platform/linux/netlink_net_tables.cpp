/*
 * Reads and changes the kernel's IPv4 network tables over one rtnetlink socket that is opened
 * lazily and kept open. Each table read sends one dump request per fact kind asked for, in the
 * order links, addresses, neighbours, routes, and parses every reply into a shared KernelNetFacts
 * that kernel_net_facts then turns into rows. Route writes first read the machine's addresses and
 * convert each row into a kernel route. They then send up to 128 requests in one write and match
 * each acknowledgement back to its row by sequence number. The socket, its port id and the
 * sequence counter are shared by reads and writes.
 */
#include "platform/linux/netlink_net_tables.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace tarvo {

namespace {

// Dump replies of links carry many attributes; a large buffer takes several per read.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
// Route requests sent in one write; their acknowledgements must fit the socket's receive queue.
constexpr std::size_t kRequestsPerBatch = 128;
// Receive queue asked for, so a batch's acknowledgements never overflow it.
constexpr int kSocketReceiveQueue = 4 * 1024 * 1024;

// The caller must first check with HasAddressPayload that the payload holds at least 4 bytes. The
// bytes are taken in the order sent, so the first byte becomes octet 0.
AddressValue AddressOfAttribute(const nlattr* attr) {
  const auto* bytes = static_cast<const uint8_t*>(mnl_attr_get_payload(attr));
  return MakeAddressValue(bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool HasAddressPayload(const nlattr* attr) {
  return mnl_attr_get_payload_len(attr) >= 4;
}

void PutAddress(nlmsghdr* nlh, uint16_t type, AddressValue value) {
  uint8_t bytes[4] = {Octet(value, 0), Octet(value, 1), Octet(value, 2), Octet(value, 3)};
  mnl_attr_put(nlh, type, sizeof bytes, bytes);
}

// Longer payloads are cut to kMaxHardwareAddressLength, and length records the bytes copied; a
// 6-byte Ethernet address gives length 6.
HardwareAddress HardwareOfAttribute(const nlattr* attr) {
  HardwareAddress hw;
  std::size_t length =
      std::min<std::size_t>(mnl_attr_get_payload_len(attr), kMaxHardwareAddressLength);
  std::memcpy(hw.bytes.data(), mnl_attr_get_payload(attr), length);
  hw.length = static_cast<uint32_t>(length);
  return hw;
}

// strnlen stops at the first NUL or at the payload's end, so an unterminated name stays within the
// attribute; a payload "eth0\0" of 5 bytes gives "eth0".
std::string StringOfAttribute(const nlattr* attr) {
  const char* text = static_cast<const char*>(mnl_attr_get_payload(attr));
  return std::string(text, strnlen(text, mnl_attr_get_payload_len(attr)));
}

// Calls `each` for every attribute of a message with a family header of `header_size` bytes.
void ForEachAttribute(const nlmsghdr* nlh, std::size_t header_size,
                      const std::function<void(const nlattr*)>& each) {
  const auto* attr = static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(nlh, header_size));
  const auto* tail = static_cast<const char*>(mnl_nlmsg_get_payload_tail(nlh));
  // mnl_attr_ok checks the bytes left before the message tail, so the walk ends at the first
  // attribute that is truncated or overruns the message.
  while (mnl_attr_ok(attr, static_cast<int>(tail - reinterpret_cast<const char*>(attr)))) {
    each(attr);
    attr = mnl_attr_next(attr);
  }
}

// Calls `each` for every attribute nested in `nest`.
void ForEachNested(const nlattr* nest, const std::function<void(const nlattr*)>& each) {
  const auto* attr = static_cast<const nlattr*>(mnl_attr_get_payload(nest));
  const char* tail =
      static_cast<const char*>(mnl_attr_get_payload(nest)) + mnl_attr_get_payload_len(nest);
  // Same bounded walk, limited to the nest's own payload.
  while (mnl_attr_ok(attr, static_cast<int>(tail - reinterpret_cast<const char*>(attr)))) {
    each(attr);
    attr = mnl_attr_next(attr);
  }
}

void ParseLink(const nlmsghdr* nlh, KernelNetFacts* facts) {
  const auto* ifi = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(nlh));
  LinkFact link;
  link.index = static_cast<uint32_t>(ifi->ifi_index);
  link.arphrd = ifi->ifi_type;
  // Later attributes of the same type overwrite earlier ones; a missing attribute leaves the field
  // default-constructed.
  ForEachAttribute(nlh, sizeof *ifi, [&](const nlattr* attr) {
    switch (mnl_attr_get_type(attr)) {
      case IFLA_IFNAME:
        link.name = StringOfAttribute(attr);
        break;
      case IFLA_IFALIAS:
        link.alias = StringOfAttribute(attr);
        break;
      case IFLA_ADDRESS:
        link.hardware = HardwareOfAttribute(attr);
        break;
      case IFLA_LINKINFO:
        // Only IFLA_INFO_KIND is taken from the nest; other link info is ignored.
        ForEachNested(attr, [&](const nlattr* info) {
          if (mnl_attr_get_type(info) == IFLA_INFO_KIND) link.kind = StringOfAttribute(info);
        });
        break;
      default:
        break;
    }
  });
  facts->links.push_back(std::move(link));
}

void ParseAddress(const nlmsghdr* nlh, KernelNetFacts* facts) {
  const auto* ifa = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(nlh));
  // Dumps were asked for AF_INET, but replies of other families are still dropped here.
  if (ifa->ifa_family != AF_INET) return;
  AddressFact fact;
  fact.index = ifa->ifa_index;
  fact.prefix_length = ifa->ifa_prefixlen;
  uint32_t flags = ifa->ifa_flags;
  std::optional<AddressValue> local, address;
  ForEachAttribute(nlh, sizeof *ifa, [&](const nlattr* attr) {
    // Attributes shorter than 4 bytes are skipped before the switch, so each case below can read
    // an address or u32 payload without checking again.
    if (!HasAddressPayload(attr)) return;
    switch (mnl_attr_get_type(attr)) {
      case IFA_LOCAL:
        local = AddressOfAttribute(attr);
        break;
      case IFA_ADDRESS:
        address = AddressOfAttribute(attr);
        break;
      case IFA_BROADCAST:
        fact.has_broadcast = true;
        break;
      case IFA_FLAGS:
        // IFA_FLAGS, when present, replaces the 8-bit header flags because it carries the full
        // 32-bit flag set.
        flags = mnl_attr_get_u32(attr);
        break;
      default:
        break;
    }
  });
  // IFA_LOCAL is the machine's own address; IFA_ADDRESS the peer on a point-to-point link.
  fact.address = local ? *local : address.value_or(0);
  fact.peer = address ? *address : fact.address;
  fact.permanent = (flags & IFA_F_PERMANENT) != 0;
  facts->addresses.push_back(fact);
}

void ParseNeighbour(const nlmsghdr* nlh, KernelNetFacts* facts) {
  const auto* ndm = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(nlh));
  if (ndm->ndm_family != AF_INET) return;
  NeighbourFact fact;
  fact.index = static_cast<uint32_t>(ndm->ndm_ifindex);
  fact.state = ndm->ndm_state;
  bool has_address = false;
  ForEachAttribute(nlh, sizeof *ndm, [&](const nlattr* attr) {
    switch (mnl_attr_get_type(attr)) {
      case NDA_DST:
        if (HasAddressPayload(attr)) {
          fact.address = AddressOfAttribute(attr);
          has_address = true;
        }
        break;
      case NDA_LLADDR:
        fact.hardware = HardwareOfAttribute(attr);
        break;
      default:
        break;
    }
  });
  // Entries without a usable destination address are not recorded.
  if (has_address) facts->neighbours.push_back(fact);
}

// First next hop of a multipath route: its interface and gateway.
void ParseFirstNextHop(const nlattr* multipath, RouteFact* fact) {
  std::size_t length = mnl_attr_get_payload_len(multipath);
  // The payload must hold at least one whole rtnexthop, whose length must also lie within the
  // attribute; otherwise the route keeps the oif and gateway read so far.
  if (length < sizeof(rtnexthop)) return;
  const auto* nh = static_cast<const rtnexthop*>(mnl_attr_get_payload(multipath));
  if (nh->rtnh_len < sizeof(rtnexthop) || nh->rtnh_len > length) return;
  fact->oif = static_cast<uint32_t>(nh->rtnh_ifindex);
  const char* at = reinterpret_cast<const char*>(nh) + RTNH_ALIGN(sizeof(rtnexthop));
  const char* end = reinterpret_cast<const char*>(nh) + nh->rtnh_len;
  // Each attribute is checked to fit inside this next hop before it is read, and the walk stops at
  // the first one that does not fit.
  while (at + sizeof(nlattr) <= end) {
    const auto* attr = reinterpret_cast<const nlattr*>(at);
    if (attr->nla_len < sizeof(nlattr) || at + attr->nla_len > end) break;
    if (mnl_attr_get_type(attr) == RTA_GATEWAY && HasAddressPayload(attr))
      fact->gateway = AddressOfAttribute(attr);
    at += MNL_ALIGN(attr->nla_len);
  }
}

void ParseRoute(const nlmsghdr* nlh, KernelNetFacts* facts) {
  const auto* rtm = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(nlh));
  // Cached (cloned) routes are skipped, leaving only configured routes.
  if (rtm->rtm_family != AF_INET || (rtm->rtm_flags & RTM_F_CLONED)) return;
  // The header's table field is 8 bits wide; RTA_TABLE, when present, carries the full 32-bit
  // table id and replaces it.
  uint32_t table = rtm->rtm_table;
  RouteFact fact;
  fact.prefix_length = rtm->rtm_dst_len;
  fact.tos = rtm->rtm_tos;
  fact.protocol = rtm->rtm_protocol;
  fact.type = rtm->rtm_type;
  fact.scope = rtm->rtm_scope;
  ForEachAttribute(nlh, sizeof *rtm, [&](const nlattr* attr) {
    switch (mnl_attr_get_type(attr)) {
      case RTA_TABLE:
        table = mnl_attr_get_u32(attr);
        break;
      case RTA_DST:
        if (HasAddressPayload(attr)) fact.destination = AddressOfAttribute(attr);
        break;
      case RTA_GATEWAY:
        if (HasAddressPayload(attr)) fact.gateway = AddressOfAttribute(attr);
        break;
      case RTA_PREFSRC:
        if (HasAddressPayload(attr)) fact.prefsrc = AddressOfAttribute(attr);
        break;
      case RTA_OIF:
        fact.oif = mnl_attr_get_u32(attr);
        break;
      case RTA_PRIORITY:
        fact.priority = mnl_attr_get_u32(attr);
        break;
      case RTA_MULTIPATH:
        // Only the first next hop of a multipath route gives oif and gateway; the others are
        // ignored.
        ParseFirstNextHop(attr, &fact);
        break;
      default:
        break;
    }
  });
  // Only the main table: the local and other policy tables are not the routing table the
  // client reads and changes.
  if (table == RT_TABLE_MAIN) facts->routes.push_back(fact);
}

// Carries the parse function and the facts being filled through mnl_cb_run's untyped data pointer.
struct DumpContext {
  void (*parse)(const nlmsghdr*, KernelNetFacts*);
  KernelNetFacts* facts;
};

// Always returns MNL_CB_OK, so parsing never ends a dump early; the end of a dump and error
// messages are handled by mnl_cb_run itself.
int DumpCallback(const nlmsghdr* nlh, void* data) {
  auto* context = static_cast<DumpContext*>(data);
  context->parse(nlh, context->facts);
  return MNL_CB_OK;
}

// Fills a request's family header for a dump of IPv4 facts (links: any family).
void PutDumpHeader(nlmsghdr* nlh, uint16_t type) {
  // Every type other than the three named here gets an rtmsg header, which is what RTM_GETROUTE
  // needs. Links ask for AF_UNSPEC so that every link is listed.
  switch (type) {
    case RTM_GETLINK: {
      auto* ifi = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifinfomsg)));
      ifi->ifi_family = AF_UNSPEC;
      break;
    }
    case RTM_GETADDR: {
      auto* ifa = static_cast<ifaddrmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifaddrmsg)));
      ifa->ifa_family = AF_INET;
      break;
    }
    case RTM_GETNEIGH: {
      auto* ndm = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ndmsg)));
      ndm->ndm_family = AF_INET;
      break;
    }
    default: {
      auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
      rtm->rtm_family = AF_INET;
      break;
    }
  }
}

}  // namespace

NetlinkNetTables::~NetlinkNetTables() {
  if (socket_) mnl_socket_close(socket_);
}

int NetlinkNetTables::Open() {
  if (socket_) return 0;  // a failed open is tried again next time
  socket_ = mnl_socket_open(NETLINK_ROUTE);
  if (!socket_) return errno;
  // On failure the socket is closed and reset to null, so the next Open starts again from scratch.
  if (mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
    int failed = errno;
    mnl_socket_close(socket_);
    socket_ = nullptr;
    return failed;
  }
  // The port id is kept so that replies can be checked against it in mnl_cb_run.
  portid_ = mnl_socket_get_portid(socket_);
  // Acknowledgements of failed requests carry only the request's header, and the receive
  // queue is made large enough for a whole batch of them (best effort: without the rights the
  // default queue stays, and batches are small enough for it too).
  int on = 1;
  mnl_socket_setsockopt(socket_, NETLINK_CAP_ACK, &on, sizeof on);
  int queue = kSocketReceiveQueue;
  int fd = mnl_socket_get_fd(socket_);
  // SO_RCVBUFFORCE needs CAP_NET_ADMIN; when it is refused, SO_RCVBUF is tried, and the kernel may
  // cap that value.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &queue, sizeof queue) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
  return 0;
}

bool NetlinkNetTables::ReadFacts(unsigned which, KernelNetFacts* facts, ReadStatus* status,
                                 int* error) {
  // Opens the socket on first use, which lets the table reads run without a separate Open call.
  if (int opened = Open(); opened != 0) {
    *status = ReadStatus::QueryFailed;
    *error = opened;
    return false;
  }
  struct Dump {
    Fact fact;
    uint16_t type;
    void (*parse)(const nlmsghdr*, KernelNetFacts*);
  };
  // Dumps run in this fixed order, and each appends to the same facts, so one call can gather
  // several kinds.
  static constexpr Dump kDumps[] = {{kLinks, RTM_GETLINK, ParseLink},
                                    {kAddresses, RTM_GETADDR, ParseAddress},
                                    {kNeighbours, RTM_GETNEIGH, ParseNeighbour},
                                    {kRoutes, RTM_GETROUTE, ParseRoute}};
  // One buffer holds the request and then the replies, which is possible because the request is
  // sent before the first receive overwrites it.
  std::vector<char> buffer(kReceiveBufferSize);
  for (const Dump& dump : kDumps) {
    if (!(which & dump.fact)) continue;
    nlmsghdr* nlh = mnl_nlmsg_put_header(buffer.data());
    nlh->nlmsg_type = dump.type;
    nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // Each dump gets a fresh sequence number, so mnl_cb_run rejects stray replies to earlier
    // requests.
    nlh->nlmsg_seq = ++seq_;
    PutDumpHeader(nlh, dump.type);
    if (mnl_socket_sendto(socket_, nlh, nlh->nlmsg_len) < 0) {
      *status = ReadStatus::QueryFailed;
      *error = errno;
      return false;
    }
    DumpContext context{dump.parse, facts};
    for (;;) {
      ssize_t received = mnl_socket_recvfrom(socket_, buffer.data(), buffer.size());
      if (received < 0) {
        *status = ReadStatus::ReadFailed;
        *error = errno;
        return false;
      }
      // mnl_cb_run checks every message's sequence number and port id, and returns MNL_CB_STOP at
      // NLMSG_DONE, which ends this dump.
      int run = mnl_cb_run(buffer.data(), static_cast<size_t>(received), seq_, portid_,
                           DumpCallback, &context);
      if (run == MNL_CB_STOP) break;
      if (run < 0) {
        *status = ReadStatus::ReadFailed;
        *error = errno ? errno : EIO;
        return false;
      }
    }
  }
  return true;
}

TableRead<AdapterRow> NetlinkNetTables::ReadAdapters() {
  TableRead<AdapterRow> read;
  KernelNetFacts facts;
  // Adapter rows combine links with their addresses and routes, so all three dumps are needed;
  // rows are filled only when every dump succeeds.
  if (ReadFacts(kLinks | kAddresses | kRoutes, &facts, &read.status, &read.error))
    read.rows = AdapterRowsOf(facts);
  return read;
}

TableRead<ArpRow> NetlinkNetTables::ReadArpTable() {
  TableRead<ArpRow> read;
  KernelNetFacts facts;
  if (ReadFacts(kNeighbours, &facts, &read.status, &read.error)) read.rows = ArpRowsOf(facts);
  return read;
}

TableRead<IpAddressRow> NetlinkNetTables::ReadAddressTable() {
  TableRead<IpAddressRow> read;
  KernelNetFacts facts;
  if (ReadFacts(kAddresses, &facts, &read.status, &read.error)) read.rows = AddressRowsOf(facts);
  return read;
}

TableRead<RouteRow> NetlinkNetTables::ReadRouteTable() {
  TableRead<RouteRow> read;
  KernelNetFacts facts;
  // Route rows need the addresses as well as the routes.
  if (ReadFacts(kAddresses | kRoutes, &facts, &read.status, &read.error))
    read.rows = RouteRowsOf(facts);
  return read;
}

int NetlinkNetTables::CreateRoute(const RouteRow& row) {
  // The one-row vector yields exactly one result, so front() is that row's result.
  return WriteRoutes({row}, true).front();
}
int NetlinkNetTables::DeleteRoute(const RouteRow& row) {
  return WriteRoutes({row}, false).front();
}

std::vector<int> NetlinkNetTables::CreateRoutes(const std::vector<RouteRow>& rows) {
  return WriteRoutes(rows, true);
}

std::vector<int> NetlinkNetTables::DeleteRoutes(const std::vector<RouteRow>& rows) {
  return WriteRoutes(rows, false);
}

std::vector<int> NetlinkNetTables::WriteRoutes(const std::vector<RouteRow>& rows, bool create) {
  std::vector<int> results(rows.size(), 0);
  if (rows.empty()) return results;
  KernelNetFacts facts;
  ReadStatus status;
  int error = 0;
  // The machine's addresses, read once for the whole batch, tell which next hops are the
  // interface's own address.
  if (!ReadFacts(kAddresses, &facts, &status, &error)) {
    // Without the addresses no row can be converted, so every row gets the read error.
    std::fill(results.begin(), results.end(), error);
    return results;
  }

  // Sized for the header, the rtmsg and at most four 4-byte attributes (RTA_DST, RTA_OIF,
  // RTA_GATEWAY, RTA_PRIORITY), plus slack: 16 + 12 + 4 × 8 + 64 = 124 bytes, about 15.5 KB for
  // 128 requests.
  constexpr std::size_t kRequestSize = MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(rtmsg)) +
                                       4 * MNL_ALIGN(sizeof(nlattr) + 4) + 64;
  std::vector<char> out(kRequestsPerBatch * kRequestSize);
  std::vector<char> in(kReceiveBufferSize);
  // This is valid here only because the ReadFacts call above opened the socket.
  int fd = mnl_socket_get_fd(socket_);

  for (std::size_t first = 0; first < rows.size(); first += kRequestsPerBatch) {
    std::size_t last = std::min(rows.size(), first + kRequestsPerBatch);
    std::size_t used = 0;
    // Every row in the batch takes a sequence number, even a refused one, so a row's position
    // equals its sequence number minus first_seq. If seq_ is 40, the batch starts at 41 and the
    // sixth row gets 46.
    uint32_t first_seq = seq_ + 1;
    std::vector<bool> waiting(last - first, false);
    std::size_t outstanding = 0;
    for (std::size_t i = first; i < last; ++i) {
      uint32_t seq = ++seq_;
      RouteFact route;
      if (int refused = KernelRouteOfRow(rows[i], facts.addresses, !create, &route); refused != 0) {
        results[i] = refused;  // refused here, as the kernel would: nothing is sent
        continue;
      }
      nlmsghdr* nlh = mnl_nlmsg_put_header(out.data() + used);
      nlh->nlmsg_type = create ? RTM_NEWROUTE : RTM_DELROUTE;
      // NLM_F_EXCL makes creating an existing route fail with EEXIST rather than replace it.
      // NLM_F_ACK asks for an acknowledgement even on success.
      nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | (create ? NLM_F_CREATE | NLM_F_EXCL : 0);
      nlh->nlmsg_seq = seq;
      auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
      rtm->rtm_family = AF_INET;
      rtm->rtm_dst_len = static_cast<unsigned char>(route.prefix_length);
      rtm->rtm_tos = route.tos;
      rtm->rtm_table = RT_TABLE_MAIN;
      rtm->rtm_protocol = route.protocol;
      rtm->rtm_scope = route.scope;
      rtm->rtm_type = route.type;
      // A prefix length of 0 is the default route, which is sent without RTA_DST.
      if (route.prefix_length > 0) PutAddress(nlh, RTA_DST, route.destination);
      mnl_attr_put_u32(nlh, RTA_OIF, route.oif);
      if (route.gateway) PutAddress(nlh, RTA_GATEWAY, *route.gateway);
      // A priority of 0 is left out and not sent as an attribute.
      if (route.priority) mnl_attr_put_u32(nlh, RTA_PRIORITY, route.priority);
      used += nlh->nlmsg_len;
      waiting[i - first] = true;
      ++outstanding;
    }
    // When every row in the batch was refused, nothing is sent and the results already set stand.
    if (outstanding == 0) continue;
    // The whole batch goes out in one write; if that fails, every row still waiting takes its
    // errno, and the next batch is still tried.
    if (mnl_socket_sendto(socket_, out.data(), used) < 0) {
      int failed = errno;
      for (std::size_t k = 0; k < waiting.size(); ++k)
        if (waiting[k]) results[first + k] = failed;
      continue;
    }
    // The kernel handles the requests while we send them, so every acknowledgement is queued
    // by now; a lost one (queue overflow) ends the wait instead of blocking.
    while (outstanding > 0) {
      // MSG_DONTWAIT returns at once when the queue is empty, so rows still unacknowledged then
      // take that errno, usually EAGAIN. A zero-length read gives them EIO.
      ssize_t received = recv(fd, in.data(), in.size(), MSG_DONTWAIT);
      if (received <= 0) {
        int failed = received < 0 ? errno : EIO;
        for (std::size_t k = 0; k < waiting.size(); ++k)
          if (waiting[k]) results[first + k] = failed;
        break;
      }
      auto* nlh = reinterpret_cast<const nlmsghdr*>(in.data());
      int left = static_cast<int>(received);
      for (; mnl_nlmsg_ok(nlh, left); nlh = mnl_nlmsg_next(nlh, &left)) {
        // Non-error messages and acknowledgements older than this batch are skipped; the check
        // against first_seq also keeps the subtraction below from wrapping.
        if (nlh->nlmsg_type != NLMSG_ERROR || nlh->nlmsg_seq < first_seq) continue;
        std::size_t k = nlh->nlmsg_seq - first_seq;
        // Refused rows were never marked waiting, and a duplicate acknowledgement finds its row
        // already cleared, so neither changes a result.
        if (k >= waiting.size() || !waiting[k]) continue;
        const auto* err = static_cast<const nlmsgerr*>(mnl_nlmsg_get_payload(nlh));
        // The kernel reports a negative errno, or 0 on success, so each result is either 0 or a
        // positive errno.
        results[first + k] = -err->error;
        waiting[k] = false;
        --outstanding;
      }
    }
  }
  return results;
}

}  // namespace tarvo
