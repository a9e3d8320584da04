#pragma once
// What the route steps tell the user: refused addresses, skipped game route entries, and what a
// restore gave back or could not.
#include <string>

#include "util/address_checks.h"

namespace tarvo {

// A line whose server address cannot be dialled or routed to; nothing was changed.
std::string ServerAddressRefusal(int langMode, const std::string& line, const std::string& value);
// A bypass address from the service that cannot become a route; nothing was changed.
std::string BypassAddressRefusal(int langMode, const std::string& value);
// Game route entries left out of a route set: how many, and the first with its reason.
std::string SkippedRouteEntriesNote(int langMode, const std::string& routeSet, std::size_t count,
                                    const std::string& firstEntry, RouteEntryFault firstFault);

}  // namespace tarvo
