/*
 * Builds the messages the route steps show the user, choosing between English and Chinese text
 * with PickText by langMode and passing every outside value through Quoted before it appears.
 */
#include "net/route_texts.h"

#include "protocol/texts.h"

namespace tarvo {

namespace {

std::string Quoted(const std::string& value) {
  // Only printable ASCII is shown; the rest of an outside value is replaced.
  std::string shown;
  // At most the first 64 bytes are shown. Each byte of a multibyte character also becomes '?', so
  // Chinese text shows as question marks. Example: "a\tb" is shown as "a?b".
  for (char c : value.substr(0, 64)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  // Example: a 70-byte value shows its first 64 bytes followed by "...", all inside the quotes.
  if (value.size() > 64) shown += "...";
  return "\"" + shown + "\"";
}

// Gives the reason text for a fault; None gives an empty string.
std::string FaultText(int langMode, RouteEntryFault fault) {
  switch (fault) {
    case RouteEntryFault::NotAnAddress:
      return PickText(langMode, "not an IPv4 address", "不是 IPv4 地址");
    case RouteEntryFault::NotAMask:
      return PickText(langMode, "not a valid mask", "不是有效的掩码");
    case RouteEntryFault::HostBits:
      return PickText(langMode, "address outside its mask", "地址超出掩码范围");
    case RouteEntryFault::DefaultRoute:
      return PickText(langMode, "a default route", "是默认路由");
    case RouteEntryFault::Loopback:
      return PickText(langMode, "a loopback range", "是回环地址段");
    case RouteEntryFault::LinkLocal:
      return PickText(langMode, "a link-local range", "是链路本地地址段");
    case RouteEntryFault::Multicast:
      return PickText(langMode, "a multicast or reserved range", "是组播或保留地址段");
    case RouteEntryFault::ThisNetwork:
      return PickText(langMode, "the 0.0.0.0/8 range", "是 0.0.0.0/8 地址段");
    case RouteEntryFault::None:
      break;
  }
  return {};
}

}  // namespace

// Both the line name and its address are quoted, because both come from outside the client.
std::string ServerAddressRefusal(int langMode, const std::string& line, const std::string& value) {
  return PickText(langMode, "Line ", "线路 ") + Quoted(line) +
         PickText(langMode, ": the server address ", "：服务器地址 ") + Quoted(value) +
         PickText(langMode, " is not a usable IPv4 address or host name; nothing was changed",
                  " 不是可用的 IPv4 地址或主机名，未做任何更改");
}

std::string BypassAddressRefusal(int langMode, const std::string& value) {
  return PickText(langMode, "The service's bypass address ", "服务下发的绕行地址 ") +
         Quoted(value) +
         PickText(langMode, " is not a usable IPv4 address; nothing was changed",
                  " 不是可用的 IPv4 地址，未做任何更改");
}

std::string SkippedRouteEntriesNote(int langMode, const std::string& routeSet, std::size_t count,
                                    const std::string& firstEntry, RouteEntryFault firstFault) {
  return PickText(langMode, "Route set ", "路由集 ") + Quoted(routeSet) +
         PickText(langMode, ": skipped ", "：已跳过 ") + std::to_string(count) +
         PickText(langMode, " unusable entries, first ", " 个无效条目，首个 ") +
         Quoted(firstEntry) + " (" + FaultText(langMode, firstFault) + ")";
}

}  // namespace tarvo
