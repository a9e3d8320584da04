/*
 * Builds the HTML pages served to the client: a shared head and style, a game list whose links
 * carry route set and zone in a "#key=value" fragment, and fixed pages looked up by file name.
 * Text from data passes through EscapeHtml, and the caller supplies the charset named in the meta
 * tag.
 */
#include "web_pages.h"

#include <algorithm>

namespace tarvo::service {

namespace {

// A route set with no zones of its own is offered as one choice covering every zone.
constexpr const char* kAnyZone = "全部";
constexpr const char* kAnyZoneLabel = "全部区服";

// Escapes byte by byte; UTF-8 multi-byte sequences pass unchanged because none of their bytes are
// ASCII.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string PageStart(std::string_view title, std::string_view charset) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"" + EscapeHtml(charset) + "\"><title>" +
         EscapeHtml(title) +
         "</title>\n<style>body{font-family:sans-serif;font-size:13px;margin:8px;color:#333}"
         "h1{font-size:16px}ul{list-style:none;padding:0}li{margin:6px 0}"
         "a{margin-right:10px;color:#0a58ca}small{color:#888}</style></head>\n<body>\n";
}

constexpr const char* kPageEnd = "</body></html>\n";

struct StaticPage {
  const char* name;
  const char* title;
  const char* body;  // HTML
};

// The table is built on the first call and reused after that.
const std::vector<StaticPage>& StaticPages() {
  static const std::vector<StaticPage> pages = {
      {"top.htm", "塔沃加速器",
       "<h1>塔沃加速器（星耀）</h1><p>畅玩全球网络游戏，低延迟专线加速。</p>"},
      {"maintop.htm", "塔沃加速器",
       "<h1>塔沃加速器</h1><p>选择游戏与线路，点击“启动加速”即可。</p>"},
      {"news.htm", "新闻",
       "<h1>最新动态</h1><ul><li>新增海外线路，欢迎体验。</li><li>模式二（L2TP）线路已全面开放。</"
       "li></ul>"},
      {"app.htm", "综合应用",
       "<h1>综合应用</"
       "h1><p>启用后，本机全部网络流量都经由加速线路传输，适合网页、下载与各类应用。</p>"},
      {"help.htm", "使用教程",
       "<h1>使用教程</h1><ol><li>输入账号和密码登录。</li><li>选择区域和线路，可先测速。</li>"
       "<li>在“游戏加速”中选择游戏，或切换到“综合应用”。</li><li>点击“启动加速”。</li></ol>"},
      {"qa.htm", "常见问题",
       "<h1>常见问题</h1><p><b>连接失败怎么办？</b> 请更换线路或改用模式二后重试。</p>"
       "<p><b>账户到期怎么办？</b> 使用充值卡在“帐户充值”中续费。</p>"},
      {"user.htm", "用户须知",
       "<h1>用户须知</h1><p>一个账户同时在线的电脑数量有限，请勿将账户借给他人使用。</p>"},
      {"gg.htm", "新闻公告", "<h1>新闻公告</h1><p>服务正常运行中。如有问题请联系客服。</p>"},
      {"download.htm", "下载", "<h1>下载最新版本</h1><p>请向客服索取最新版本的客户端。</p>"},
  };
  return pages;
}

}  // namespace

std::string GameChoiceFragment(const RouteSet& set, const GameZone& zone) {
  // Values are joined unescaped behind "#key=" markers, so they must contain no "#" or "=" for the
  // parts to stay apart.
  return "#WebGameJqId=" + set.name + "#game=" + set.title + "#area=" + zone.lineArea +
         "#zone=" + zone.zone;
}

std::string RenderGamePage(const std::vector<RouteSet>& sets, bool hotOnly,
                           std::string_view charset) {
  std::string out = PageStart(hotOnly ? "热门游戏" : "游戏大全", charset);
  out += "<ul>\n";
  bool any = false;
  for (const RouteSet& set : sets) {
    // Sets not marked hot are skipped when hotOnly is set; `any` records whether one was listed,
    // for the empty-list notice.
    if (hotOnly && !set.hot) continue;
    any = true;
    out += "<li><b>" + EscapeHtml(set.title) + "</b> <small>" + EscapeHtml(set.titleEn) +
           "</small><br>";
    std::vector<GameZone> zones = set.zones;
    // The copy lets one kAnyZone entry be added without changing the set, so a set without zones
    // still yields one link.
    if (zones.empty()) zones.push_back({kAnyZone, kAnyZone});
    for (const GameZone& zone : zones) {
      // The test uses set.zones rather than the copy, so only the added entry gets kAnyZoneLabel.
      std::string label = set.zones.empty() ? kAnyZoneLabel : zone.lineArea + " " + zone.zone;
      out += "<a href=\"" + EscapeHtml(GameChoiceFragment(set, zone)) + "\">" + EscapeHtml(label) +
             "</a>";
    }
    out += "</li>\n";
  }
  out += "</ul>\n";
  if (!any) out += "<p>暂无游戏，请选择“其它游戏”。</p>\n";
  return out + kPageEnd;
}

const std::vector<std::string>& StaticPageNames() {
  // Names come from the page table once, so the list and the lookup below cannot disagree.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const StaticPage& page : StaticPages()) list.push_back(page.name);
    return list;
  }();
  return names;
}

std::optional<std::string> BuiltInStaticPage(std::string_view fileName, std::string_view charset) {
  for (const StaticPage& page : StaticPages())
    if (fileName == page.name) return PageStart(page.title, charset) + page.body + "\n" + kPageEnd;
  return std::nullopt;
}

}  // namespace tarvo::service
