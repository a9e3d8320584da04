#pragma once
// A route as the route steps keep it: dotted IPv4 texts. An entry whose destination is empty
// is free. Every list has a fixed capacity; steps visit every position and skip free ones.
#include <cstddef>
#include <string>
#include <vector>

namespace tarvo {

struct GameRoute {
  std::string destination;  // dotted destination
  std::string mask;
  std::string gateway;
};

using GameRoutes = std::vector<GameRoute>;

// Capacity of every route list, and the most routes one game's route set can contribute.
inline constexpr std::size_t kRouteListCapacity = 20000;

// Empties the destination of every entry; masks and gateways stay as they were.
inline void ClearDestinations(GameRoutes& list) {
  for (GameRoute& entry : list) entry.destination.clear();
}

}  // namespace tarvo
