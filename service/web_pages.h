#pragma once
// The service's HTML pages: the two game pages, whose links report a choice by navigating to
// "#WebGameJqId=<route set>#game=<name>#area=<line area>#zone=<zone>", and the client's
// static pages under /tarvoclient199/.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_store.h"

namespace tarvo::service {

// The fragment a game page link navigates to.
std::string GameChoiceFragment(const RouteSet& set, const GameZone& zone);
// All route sets, or only the hot ones; `charset` names the page's encoding.
std::string RenderGamePage(const std::vector<RouteSet>& sets, bool hotOnly,
                           std::string_view charset);

// File names of the static pages ("top.htm", ...).
const std::vector<std::string>& StaticPageNames();
// The built-in page of that name; nothing for any other name.
std::optional<std::string> BuiltInStaticPage(std::string_view fileName, std::string_view charset);

}  // namespace tarvo::service
