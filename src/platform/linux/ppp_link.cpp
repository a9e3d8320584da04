/*
 * Reads the state of a pppN link over rtnetlink with libmnl. Query is the shared path: it opens a
 * fresh route socket for one request, sends it, and hands each reply message to a std::function
 * until libmnl reports the end or an error. ReadPppLink asks for one link by name and takes its
 * index, IFF_UP flag and 64-bit counters. It then runs a second query, an IPv4 address dump
 * filtered by that index, to fill in the addresses. FirstFreePppUnit dumps every link name and
 * counts upward past the taken units; no state outlives a call.
 */
#include "platform/linux/ppp_link.h"

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

namespace tarvo {

namespace {

using MessageHandler = std::function<void(const nlmsghdr*)>;

// One request and every reply message, on a fresh socket.
bool Query(nlmsghdr* request, const MessageHandler& handle) {
  // Each query opens and closes its own socket, so calls share nothing. Close-on-exec keeps the
  // socket out of programs the process later starts.
  mnl_socket* socket = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
  if (!socket) return false;
  bool ok = mnl_socket_bind(socket, 0, MNL_SOCKET_AUTOPID) == 0;
  // mnl_cb_run needs the port id to check that replies were meant for this socket; it is 0 only
  // when bind failed, and then nothing is sent.
  unsigned portId = ok ? mnl_socket_get_portid(socket) : 0;
  // mnl_cb_run compares each reply's sequence with this value.
  request->nlmsg_seq = static_cast<uint32_t>(::time(nullptr));
  ok = ok && mnl_socket_sendto(socket, request, request->nlmsg_len) >= 0;
  std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
  int status = MNL_CB_OK;
  // MNL_CB_OK is above MNL_CB_STOP, so the loop reads until mnl_cb_run sees the end: NLMSG_DONE
  // for a dump, or the acknowledgement for a request sent with NLM_F_ACK. An error reply gives
  // MNL_CB_ERROR.
  while (ok && status > MNL_CB_STOP) {
    ssize_t n = mnl_socket_recvfrom(socket, buffer.data(), buffer.size());
    // A failed or empty receive ends the query as a failure.
    if (n <= 0) {
      ok = false;
      break;
    }
    // The lambda captures nothing, so it converts to libmnl's C callback; the handler travels
    // through the data pointer. The lambda always returns MNL_CB_OK, so a handler cannot stop the
    // walk early.
    status = mnl_cb_run(
        buffer.data(), static_cast<size_t>(n), request->nlmsg_seq, portId,
        [](const nlmsghdr* message, void* data) {
          (*static_cast<const MessageHandler*>(data))(message);
          return MNL_CB_OK;
        },
        const_cast<MessageHandler*>(&handle));
    // An error reply (for example, no link of that name) fails the query. Messages handled before
    // it stay handled.
    if (status == MNL_CB_ERROR) ok = false;
  }
  mnl_socket_close(socket);
  return ok;
}

using AttributeHandler = std::function<void(const nlattr*)>;

// Walks only the top-level attributes that follow the fixed header of `offset` bytes; nested
// attributes reach the handler unparsed.
void ForEachAttribute(const nlmsghdr* message, unsigned offset, const AttributeHandler& handle) {
  mnl_attr_parse(
      message, offset,
      [](const nlattr* attribute, void* data) {
        (*static_cast<const AttributeHandler*>(data))(attribute);
        return MNL_CB_OK;
      },
      const_cast<AttributeHandler*>(&handle));
}

// The buffer is zeroed, so a failed inet_ntop yields an empty string.
std::string Ipv4Text(const nlattr* attribute) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, mnl_attr_get_payload(attribute), text, sizeof text);
  return text;
}

// Dumps every IPv4 address on the machine and keeps those of link.index. The result of Query is
// ignored, so a failed dump leaves both addresses empty.
void ReadAddresses(PppLinkStatus& link) {
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  nlmsghdr* request = mnl_nlmsg_put_header(buffer);
  request->nlmsg_type = RTM_GETADDR;
  request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  auto* header = static_cast<ifaddrmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifaddrmsg)));
  header->ifa_family = AF_INET;
  Query(request, [&](const nlmsghdr* message) {
    const auto* address = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(message));
    if (address->ifa_family != AF_INET || static_cast<int>(address->ifa_index) != link.index)
      return;
    if (!link.localAddress.empty()) return;  // the first address of the link is its own
    std::string local, peer;
    ForEachAttribute(message, sizeof(ifaddrmsg), [&](const nlattr* attribute) {
      if (mnl_attr_get_type(attribute) == IFA_LOCAL) local = Ipv4Text(attribute);
      if (mnl_attr_get_type(attribute) == IFA_ADDRESS) peer = Ipv4Text(attribute);
    });
    link.localAddress = local.empty() ? peer : local;
    link.peerAddress = (local.empty() || peer == local) ? std::string() : peer;
  });
}

}  // namespace

std::optional<PppLinkStatus> ReadPppLink(const std::string& name) {
  // IFNAMSIZ counts the terminating NUL, so at most 15 characters are accepted.
  if (name.empty() || name.size() >= IFNAMSIZ) return std::nullopt;
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  nlmsghdr* request = mnl_nlmsg_put_header(buffer);
  request->nlmsg_type = RTM_GETLINK;
  request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;  // the acknowledgement ends the reply
  auto* header = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifinfomsg)));
  header->ifi_family = AF_UNSPEC;
  mnl_attr_put_strz(request, IFLA_IFNAME, name.c_str());

  std::optional<PppLinkStatus> found;
  Query(request, [&](const nlmsghdr* message) {
    // The reply holds the one link matched by IFLA_IFNAME; the acknowledgement and other types are
    // skipped.
    if (message->nlmsg_type != RTM_NEWLINK) return;
    const auto* info = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(message));
    PppLinkStatus link;
    link.index = info->ifi_index;
    link.up = (info->ifi_flags & IFF_UP) != 0;
    ForEachAttribute(message, sizeof(ifinfomsg), [&](const nlattr* attribute) {
      if (mnl_attr_get_type(attribute) != IFLA_STATS64) return;
      rtnl_link_stats64 stats{};
      // Copies no more than the attribute carries; any part of the struct it does not cover stays
      // zero.
      std::memcpy(&stats, mnl_attr_get_payload(attribute),
                  std::min<size_t>(sizeof stats, mnl_attr_get_payload_len(attribute)));
      link.rxBytes = stats.rx_bytes;
      link.txBytes = stats.tx_bytes;
    });
    found = link;
  });
  // Addresses are read only for a found link, by a second netlink query.
  if (found) ReadAddresses(*found);
  return found;
}

int FirstFreePppUnit(const std::set<int>& reserved) {
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  nlmsghdr* request = mnl_nlmsg_put_header(buffer);
  request->nlmsg_type = RTM_GETLINK;
  request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  auto* header = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifinfomsg)));
  header->ifi_family = AF_UNSPEC;
  std::set<std::string> names;
  Query(request, [&](const nlmsghdr* message) {
    ForEachAttribute(message, sizeof(ifinfomsg), [&](const nlattr* attribute) {
      if (mnl_attr_get_type(attribute) == IFLA_IFNAME) names.insert(mnl_attr_get_str(attribute));
    });
  });
  // A failed dump leaves `names` empty, and the answer then rests on `reserved` alone. Example:
  // ppp0 exists and reserved holds 1, so the result is 2.
  int unit = 0;
  while (names.count("ppp" + std::to_string(unit)) || reserved.count(unit)) ++unit;
  return unit;
}

}  // namespace tarvo
