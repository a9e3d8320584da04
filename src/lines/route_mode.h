#pragma once
namespace tarvo {

// What a link carries through its tunnel.
enum class RouteMode {
  AllTraffic,  // everything through the tunnel
  PerGame,     // only the chosen game's route set
  None,        // no route set chosen on the game tab: neither route step runs
};

}  // namespace tarvo
