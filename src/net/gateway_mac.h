#pragma once
// The hardware address of the adapter that carries the default gateway, for the machine
// identity sent with a registration.
#include <string>

#include "net/table_listings.h"

namespace tarvo {

// The next hop of the first route of the routing table (the default route whenever one exists),
// matched against every adapter's first gateway; the matching adapter's hardware address
// ("AA-BB-..."), or empty text when no adapter matches or a table cannot be read.
std::string GatewayMac(IpHelper& helper);

}  // namespace tarvo
