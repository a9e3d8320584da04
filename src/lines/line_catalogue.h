#pragma once
// The line catalogue and the route sets: decoding a line entry into a line record, the texts it
// carries, the downloads of both lists, and filling the route array from one route set.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_record.h"
#include "protocol/game_routes.h"
#include "service_client/service_client.h"
#include "session/session.h"
#include "util/ini.h"
#include "util/scramble.h"

namespace tarvo {

// Latency text of a line that was never measured.
inline constexpr std::string_view kDelayNotMeasured = "NA";
// The name of the all-games route set in Chinese (English: kAllGamesEnglish).
inline constexpr std::string_view kAllGamesChinese = "全部游戏";
inline constexpr std::string_view kAllGamesEnglish = "global";

// A line entry whose mode-two flag (3rd field) is not a decimal integer.
class MalformedLineEntry : public std::runtime_error {
 public:
  MalformedLineEntry(std::string lineName, std::string flag);
  const std::string& lineName() const { return lineName_; }
  const std::string& flag() const { return flag_; }

 private:
  std::string lineName_;
  std::string flag_;
};

// The record of one line-list entry: the value split at "," with empty pieces dropped (so an
// empty field moves the later ones forward), at most five kept. Raises MalformedLineEntry when
// the 3rd field is not a decimal integer (a missing 3rd field included).
std::shared_ptr<LineRecord> DecodeLineEntry(std::string_view key, std::string_view value,
                                            int langMode, const ScrambleScheme& scramble);

// The address of a line-list entry: its 1st field, after the same split, unscrambled.
std::string LineEntryAddress(std::string_view value, const ScrambleScheme& scramble);

// "yes" / "支持" for a line that supports mode two, "-" / "不支持" otherwise.
std::string L2tpStatusText(bool supported, int langMode);

// What the user is told when a table fill stops at a malformed entry.
std::string MalformedEntryMessage(const MalformedLineEntry& error, int langMode);

// Message of a refresh that brought nothing back.
std::string RefreshFailedMessage(int langMode);

// The name of the all-games route set in the interface language ("全部游戏", "global").
std::string AllGamesText(int langMode);
// Whether `name` is the all-games set for that language (both scripts of it in Chinese).
bool IsAllGamesName(std::string_view name, int langMode);

// Address of a list request: the language variant of `path` on ServerHost, then the list query.
std::string CatalogueUrl(const ServiceClient& client, const char* path,
                         const std::string& userName);

// The downloads after a login: the line list always (an empty or failed reply gives an empty
// catalogue), the route list only when GameRoutesFlag is "2". Returns the route-set names of a
// route list that arrived non-empty; nothing otherwise.
std::optional<std::vector<std::string>> DownloadListsAfterLogin(ServiceClient& client,
                                                                const std::string& userName);

// The refreshed line list for UserName; nothing when the reply is empty.
std::optional<IniDocument> DownloadRefreshedLineList(ServiceClient& client);

// The client-side address of the VPN link, when the dial-up component reports one.
using LinkClientAddress = std::function<std::optional<std::string>()>;

// Fills `gameRoutes` from route set `name` of `routeList`. An empty name changes nothing.
// Otherwise every destination is cleared; the all-games set stops there. Then entry i (from 1,
// document order) with a destination and a mask fills element i-1, with the link's client
// address as gateway (empty when the link reports none). Skipped entries leave holes; entries
// beyond the array are ignored.
void LoadGameRoutes(const IniDocument& routeList, std::string_view name, int langMode,
                    const LinkClientAddress& clientAddress, GameRoutes& gameRoutes);

}  // namespace tarvo
