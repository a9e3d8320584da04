#pragma once
// The line list and the route list as the client reads them: INI text, one section per area
// (or per route set), in the language of the endpoint that was asked.
#include <map>
#include <string>
#include <vector>

#include "catalogue_store.h"
#include "util/scramble.h"

namespace tarvo::service {

// A line's name or an area's name in the interface language (kLangEnglish, kLangTraditional,
// anything else simplified Chinese).
std::string CatalogueName(const std::string& chinese, const std::string& english, int langMode);

// The online rate sent for a line: its own text, or the share of its capacity in live links.
std::string OnlineRate(const Line& line, int liveLinks);

// "[area]" then "line=scrambled address,online rate,mode-two flag,mark" per line.
std::string RenderLineList(const std::vector<Area>& areas, int langMode,
                           const ScrambleScheme& scheme,
                           const std::map<std::string, int>& liveLinksByServer);

// The all-games set's name: "全部游戏", "global", or the traditional form.
std::string AllGamesSetName(int langMode);

// The all-games set first (no entries), then "[set]" with "n=destination|mask" per route.
std::string RenderRouteList(const std::vector<RouteSet>& sets, int langMode);

}  // namespace tarvo::service
