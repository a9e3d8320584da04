/*
 * Turns the service's lists into what the window uses. A line-list entry value becomes a
 * LineRecord with an unscrambled address and interface-language texts. The downloads after login
 * and on refresh fill or return session.catalogue documents, and LoadGameRoutes fills the
 * GameRoutes array from one route set. A mode-two flag that is not a number raises
 * MalformedLineEntry, which MalformedEntryMessage turns into the text shown to the user.
 */
#include "lines/line_catalogue.h"

#include <algorithm>

#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "util/chinese.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {

// Fields of a line entry after the split.
enum LineField : std::size_t { kAddressField, kOnlineRateField, kModeTwoField, kMarkField };
// The value of the mode-two flag that means "supported".
constexpr int32_t kModeTwoSupported = 1;

// Pieces of a route entry.
enum RouteField : std::size_t { kDestinationPiece, kMaskPiece };

}  // namespace

MalformedLineEntry::MalformedLineEntry(std::string lineName, std::string flag)
    : std::runtime_error("'" + flag + "' is not a valid integer value (mode-two flag of line '" +
                         lineName + "')"),
      lineName_(std::move(lineName)),
      flag_(std::move(flag)) {}

std::string L2tpStatusText(bool supported, int langMode) {
  return supported ? PickText(langMode, "yes", "支持") : PickText(langMode, "-", "不支持");
}

std::shared_ptr<LineRecord> DecodeLineEntry(std::string_view key, std::string_view value,
                                            int langMode, const ScrambleScheme& scramble) {
  // Fields are read by LineField position after the split. Because empty pieces are dropped,
  // "addr,,1,g" yields addr, 1, g, so the mode-two field becomes "g" and the entry is rejected.
  std::array<std::string, 5> fields = Split5(value, ",");
  auto record = std::make_shared<LineRecord>();
  record->name = std::string(key);
  record->ip = UnscrambleAddress(fields[kAddressField], scramble);
  // A new record starts unmeasured, with delay "NA" and no lost pings; the latency tests fill
  // these in later.
  record->delay = std::string(kDelayNotMeasured);
  record->pingsLost = 0;
  record->onlineRate = std::move(fields[kOnlineRateField]);
  std::optional<int32_t> modeTwo = ParseInt32(fields[kModeTwoField]);
  // The half-built record is dropped, and the caller receives the line name and the offending
  // text.
  if (!modeTwo) throw MalformedLineEntry(record->name, fields[kModeTwoField]);
  // Only the exact value 1 counts as supported: 0, 2 and -1 all show "-" / "不支持".
  record->modeTwoSupport = L2tpStatusText(*modeTwo == kModeTwoSupported, langMode);
  record->groupCode = std::move(fields[kMarkField]);
  return record;
}

std::string LineEntryAddress(std::string_view value, const ScrambleScheme& scramble) {
  return UnscrambleAddress(Split5(value, ",")[kAddressField], scramble);
}

std::string MalformedEntryMessage(const MalformedLineEntry& error, int langMode) {
  if (langMode == kLangEnglish)
    return "The server list is damaged: line \"" + error.lineName() +
           "\" has the mode-two flag \"" + error.flag() +
           "\", which is not a number. The lines after it are not listed.";
  return ChineseText(langMode, "服务器列表有误：线路“") + error.lineName() +
         ChineseText(langMode, "”的模式二标志“") + error.flag() +
         ChineseText(langMode, "”不是数字，其后的线路未能列出。");
}

std::string RefreshFailedMessage(int langMode) {
  return PickText(langMode, "Unable to update the server list, please try again later",
                  "无法更新服务器列表，请稍后再试");
}

std::string AllGamesText(int langMode) {
  return PickText(langMode, kAllGamesEnglish, kAllGamesChinese);
}

bool IsAllGamesName(std::string_view name, int langMode) {
  if (langMode == kLangEnglish) return name == kAllGamesEnglish;
  // The traditional-script form is converted once, on the first Chinese call, and then kept.
  static const std::string traditional = ToTraditional(kAllGamesChinese);
  return name == kAllGamesChinese || name == traditional;
}

std::string CatalogueUrl(const ServiceClient& client, const char* path,
                         const std::string& userName) {
  // The server URL of the language variant of the path, followed by the list query for the user
  // name.
  return client.ServerUrl(client.LanguageVariant(path)) + client.ListQuery(userName);
}

std::optional<std::vector<std::string>> DownloadListsAfterLogin(ServiceClient& client,
                                                                const std::string& userName) {
  Session& session = client.session();
  // The line list is replaced unconditionally, so a failed or empty reply leaves an empty
  // catalogue. The route list below keeps its previous content when routes are not offered or
  // their reply is empty.
  session.catalogue.lineList =
      IniDocument::Parse(client.HttpGet(CatalogueUrl(client, endpoints::kLineList, userName)));
  if (!session.service.gameRoutesOffered) return std::nullopt;
  std::string routes = client.HttpGet(CatalogueUrl(client, endpoints::kRouteList, userName));
  // Returns before parsing, so routeList still holds whatever it held before.
  if (routes.empty()) return std::nullopt;
  session.catalogue.routeList = IniDocument::Parse(routes);
  return session.catalogue.routeList.SectionNames();
}

std::optional<IniDocument> DownloadRefreshedLineList(ServiceClient& client) {
  std::string reply = client.HttpGet(
      CatalogueUrl(client, endpoints::kLineListRefresh, client.session().account.userName));
  // No document is parsed from an empty reply, and the caller is left to keep its current
  // catalogue.
  if (reply.empty()) return std::nullopt;
  return IniDocument::Parse(reply);
}

void LoadGameRoutes(const IniDocument& routeList, std::string_view name, int langMode,
                    const LinkClientAddress& clientAddress, GameRoutes& gameRoutes) {
  // An empty name returns before the clear, so the array keeps its current destinations.
  if (name.empty()) return;
  ClearDestinations(gameRoutes);
  // The all-games set ends with every destination cleared and none filled.
  if (IsAllGamesName(name, langMode)) return;

  std::string gateway;
  // The gateway is read once for all entries; with no callback, or no address reported, it stays
  // empty.
  if (clientAddress) gateway = clientAddress().value_or(std::string());

  const IniSection* set = routeList.FindSection(name);
  if (!set) return;
  // Bounded by the set, the array and kRouteListCapacity together; for example, 12 entries with an
  // array of 10 fill at most elements 0 to 9.
  std::size_t usable = std::min({set->entries.size(), gameRoutes.size(), kRouteListCapacity});
  for (std::size_t i = 0; i < usable; ++i) {
    const std::string& value = set->entries[i].value;
    if (value.empty()) continue;
    std::array<std::string, 10> pieces = Split10(value, "|");
    // An entry that is skipped leaves its element cleared, so element i always corresponds to
    // entry i rather than being packed.
    if (pieces[kDestinationPiece].empty() || pieces[kMaskPiece].empty()) continue;
    // Only the first two pieces are used; any further pieces after the mask are ignored.
    gameRoutes[i] = GameRoute{pieces[kDestinationPiece], pieces[kMaskPiece], gateway};
  }
}

}  // namespace tarvo
