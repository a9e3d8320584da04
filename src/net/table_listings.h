#pragma once
// Text listings of the network tables: "|"-separated lines with fixed-width fields that the
// route, DNS and machine-identity code cut by position. The line formats are a contract with
// those callers: a field moved or widened breaks them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net_tables.h"

namespace tarvo {

using Listing = std::vector<std::string>;

// The binding to the machine's network tables, made ready once per process.
class IpHelper {
 public:
  explicit IpHelper(NetTables& tables) : tables_(tables) {}

  // Makes the backend ready; true when it is. The first success is kept: later calls return
  // true at once. After a failure the next call tries again.
  bool BindIpHelper();
  // errno value of the last failed binding, 0 when bound.
  int LastError() const { return last_error_; }
  NetTables& Tables() { return tables_; }

 private:
  NetTables& tables_;
  bool bound_ = false;
  int last_error_ = 0;
};

// Each listing does nothing without a list; otherwise it clears the list and fills it. When the
// binding fails, the ARP, address and route listings leave the list untouched and the adapter
// listing holds the error's message.

// Four lines per adapter: "name|description|"; the fields of line B; the address line;
// two spaces.
void ListAdapters(IpHelper& helper, Listing* list);
// One line per ARP entry, in table order; " ARP-cache empty." when there is none.
void ListArpCache(IpHelper& helper, Listing* list);
// One line per local address, sorted; "no entries." when there is none.
void ListIpAddresses(IpHelper& helper, Listing* list);
// One line per IPv4 route, sorted (a default route first); "no entries." when there is none.
void ListRoutes(IpHelper& helper, Listing* list);

// Name tables; an index outside a table gives the empty name.
std::string_view AdapterTypeName(uint32_t type);        // IANA types 1..145
std::string_view ArpTypeName(uint32_t type);            // 0..4
std::string_view RouteTypeName(uint32_t type);          // 0..4
std::string_view RouteProtocolName(uint32_t protocol);  // 0..18
std::string_view OperStatusName(uint32_t status);       // 0..7

// The system's message text for an errno value.
std::string SystemMessage(int error);

// Texts of the listings' empty lines.
inline constexpr std::string_view kNoEntries = "no entries.";
inline constexpr std::string_view kArpCacheEmpty = " ARP-cache empty.";

}  // namespace tarvo
