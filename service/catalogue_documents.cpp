/*
 * Renders the line list and the route list as bracketed sections with CRLF line ends, one
 * "key=value" line per line or route. Area and line names follow the language mode, and line
 * addresses are scrambled with the deployment's scheme. A line's load is its fixed text when it
 * has one, and otherwise is computed from live link counts against capacity.
 */
#include "catalogue_documents.h"

#include <algorithm>

#include "app/session.h"
#include "protocol/texts.h"
#include "util/chinese.h"

namespace tarvo::service {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kPercent = 100;

void AppendSection(std::string& out, const std::string& name) {
  out += "[" + name + "]" + kLineEnd;
}

}  // namespace

std::string CatalogueName(const std::string& chinese, const std::string& english, int langMode) {
  if (langMode == kLangEnglish) return english;
  if (langMode == kLangTraditional) return ToTraditional(chinese);
  return chinese;
}

std::string OnlineRate(const Line& line, int liveLinks) {
  if (!line.onlineRate.empty()) return line.onlineRate;
  // The share is rounded to the nearest percent and capped at 100, and a capacity below 1 counts
  // as 1. For example, 3 links on a capacity of 8 give (300 + 4) / 8 = 38%.
  int share = (liveLinks * kPercent + line.capacity / 2) / std::max(1, line.capacity);
  return std::to_string(std::min(kPercent, share)) + "%";
}

std::string RenderLineList(const std::vector<Area>& areas, int langMode,
                           const ScrambleScheme& scheme,
                           const std::map<std::string, int>& liveLinksByServer) {
  std::string out;
  for (const Area& area : areas) {
    AppendSection(out, CatalogueName(area.name, area.nameEn, langMode));
    for (const Line& line : area.lines) {
      // A line whose address has no entry in the live-link map counts as having 0 links.
      auto live = liveLinksByServer.find(line.address);
      out += CatalogueName(line.name, line.nameEn, langMode) + "=" +
             ScrambleAddress(line.address, scheme) + "," +
             OnlineRate(line, live == liveLinksByServer.end() ? 0 : live->second) + "," +
             (line.l2tp ? "1" : "0") + "," + line.mark + kLineEnd;
    }
  }
  return out;
}

std::string AllGamesSetName(int langMode) {
  return PickText(langMode, "global", "全部游戏");
}

std::string RenderRouteList(const std::vector<RouteSet>& sets, int langMode) {
  std::string out;
  // The all-games section always comes first and has no routes of its own.
  AppendSection(out, AllGamesSetName(langMode));
  for (const RouteSet& set : sets) {
    AppendSection(out, set.name);
    int position = 0;
    for (const Route& route : set.routes)
      out += std::to_string(++position) + "=" + route.destination + "|" + route.mask + kLineEnd;
  }
  return out;
}

}  // namespace tarvo::service
