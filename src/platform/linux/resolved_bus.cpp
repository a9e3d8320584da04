/*
 * Wraps one sd-bus connection for talking to systemd-resolved. The constructor opens the system
 * bus or a given address. When that fails, bus_ stays null and every method answers false or
 * nothing without making a call. Each method builds a call and sends it with the same per-call
 * timeout, and a Call object frees the reply and error on every return path. LinkServers makes two
 * calls in order: GetLink to learn the link's object path, then a read of that object's DNS
 * property.
 */
#include "platform/linux/resolved_bus.h"

#include <arpa/inet.h>
#include <systemd/sd-bus.h>

#include <cstring>

namespace tarvo {

namespace {

constexpr char kService[] = "org.freedesktop.resolve1";
constexpr char kManagerPath[] = "/org/freedesktop/resolve1";
constexpr char kManager[] = "org.freedesktop.resolve1.Manager";
constexpr char kLink[] = "org.freedesktop.resolve1.Link";

// Owns one reply and one error of a call.
struct Call {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  ~Call() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
};

}  // namespace

// The limit is kept in microseconds, as sd_bus_call takes it: 1500 ms becomes 1,500,000.
ResolvedBus::ResolvedBus(const std::string& address, std::chrono::milliseconds time_limit)
    : timeout_usec_(static_cast<uint64_t>(time_limit.count()) * 1000) {
  sd_bus* bus = nullptr;
  if (address.empty()) {
    if (sd_bus_open_system(&bus) < 0) bus = nullptr;
  } else if (sd_bus_new(&bus) >= 0) {
    // Marking the connection as a bus client makes sd_bus_start greet the bus daemon; if any of
    // these steps fails, the connection is dropped and bus_ stays null.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
      sd_bus_unref(bus);
      bus = nullptr;
    }
  }
  bus_ = bus;
}

ResolvedBus::~ResolvedBus() {
  // Flushing sends any queued outgoing messages before the connection closes.
  if (bus_) sd_bus_flush_close_unref(bus_);
}

bool ResolvedBus::Running() {
  if (!bus_) return false;
  Call call;
  sd_bus_message* message = nullptr;
  // The question goes to the bus daemon itself, which says whether any connection holds resolved's
  // name.
  if (sd_bus_message_new_method_call(bus_, &message, "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner") < 0)
    return false;
  bool ok = sd_bus_message_append(message, "s", kService) >= 0 &&
            sd_bus_call(bus_, message, timeout_usec_, &call.error, &call.reply) >= 0;
  sd_bus_message_unref(message);
  int owned = 0;
  return ok && sd_bus_message_read(call.reply, "b", &owned) >= 0 && owned;
}

std::optional<std::vector<std::string>> ResolvedBus::LinkServers(int index) {
  if (!bus_) return std::nullopt;
  std::string path;
  {
    Call call;
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_method_call(bus_, &message, kService, kManagerPath, kManager,
                                       "GetLink") < 0)
      return std::nullopt;
    bool ok = sd_bus_message_append(message, "i", index) >= 0 &&
              sd_bus_call(bus_, message, timeout_usec_, &call.error, &call.reply) >= 0;
    sd_bus_message_unref(message);
    const char* object = nullptr;
    if (!ok || sd_bus_message_read(call.reply, "o", &object) < 0) return std::nullopt;
    // object points into the reply, which the Call frees at the end of this block, so it is copied
    // out first.
    path = object;
  }
  Call call;
  if (sd_bus_get_property(bus_, kService, path.c_str(), kLink, "DNS", &call.error, &call.reply,
                          "a(iay)") < 0)
    return std::nullopt;
  std::vector<std::string> servers;
  // Each array entry is a (family, address bytes) structure; entering the next one returns 0 after
  // the last.
  if (sd_bus_message_enter_container(call.reply, 'a', "(iay)") < 0) return std::nullopt;
  for (;;) {
    int entered = sd_bus_message_enter_container(call.reply, 'r', "iay");
    if (entered < 0) return std::nullopt;
    if (entered == 0) break;
    int family = 0;
    const void* bytes = nullptr;
    size_t size = 0;
    if (sd_bus_message_read(call.reply, "i", &family) < 0 ||
        sd_bus_message_read_array(call.reply, 'y', &bytes, &size) < 0 ||
        sd_bus_message_exit_container(call.reply) < 0)
      return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4 entry must carry 4 bytes and an IPv6 entry 16; any other entry fails the whole read
    // rather than being skipped.
    const bool fits = (family == AF_INET && size == 4) || (family == AF_INET6 && size == 16);
    if (!fits || !::inet_ntop(family, bytes, text, sizeof text)) return std::nullopt;
    servers.emplace_back(text);
  }
  return servers;
}

bool ResolvedBus::SetLinkServers(int index, const std::vector<std::string>& servers) {
  if (!bus_) return false;
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(bus_, &message, kService, kManagerPath, kManager,
                                     "SetLinkDNS") < 0)
    return false;
  bool ok = sd_bus_message_append(message, "i", index) >= 0 &&
            sd_bus_message_open_container(message, 'a', "(iay)") >= 0;
  for (const std::string& server : servers) {
    unsigned char bytes[16];
    int family = server.find(':') == std::string::npos ? AF_INET : AF_INET6;
    // Once ok is false the chain short-circuits, so nothing more is appended and the call below is
    // never sent.
    ok = ok && ::inet_pton(family, server.c_str(), bytes) == 1 &&
         sd_bus_message_open_container(message, 'r', "iay") >= 0 &&
         sd_bus_message_append(message, "i", family) >= 0 &&
         sd_bus_message_append_array(message, 'y', bytes, family == AF_INET ? 4 : 16) >= 0 &&
         sd_bus_message_close_container(message) >= 0;
  }
  ok = ok && sd_bus_message_close_container(message) >= 0;
  Call call;
  ok = ok && sd_bus_call(bus_, message, timeout_usec_, &call.error, &call.reply) >= 0;
  sd_bus_message_unref(message);
  return ok;
}

bool ResolvedBus::RevertLink(int index) {
  if (!bus_) return false;
  Call call;
  return sd_bus_call_method(bus_, kService, kManagerPath, kManager, "RevertLink", &call.error,
                            &call.reply, "i", index) >= 0;
}

}  // namespace tarvo
