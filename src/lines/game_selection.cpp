/*
 * Keeps the main window's game and route-set choice. It restores the choice from stored settings
 * at start-up, takes a choice reported in an address that the game dialog's pages navigate to, and
 * sets the all-other-games choice. A reported address is split on '#' and each piece on '=', with
 * quoted pieces and percent escapes decoded. Its four values go into the session first, and then
 * the window's captions and route-set list follow them. GameDialogController fills the dialog's
 * captions and page addresses when it is shown, and closes it after a confirmation message once a
 * choice is applied.
 */
#include "lines/game_selection.h"

#include "lines/line_catalogue.h"
#include "lines/stored_selection.h"
#include "platform/registry.h"
#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "service_client/service_client.h"
#include "util/text.h"

namespace tarvo {

namespace {

// GameShown compares against these raw forms and the traditional form from AllOtherGamesText.
constexpr std::string_view kAllOtherGamesChinese = "其它所有游戏";
constexpr std::string_view kAllOtherGamesEnglish = "all other games";

// Pieces of a reported choice: the address, then route set, game, line area, zone.
constexpr std::size_t kFirstValuePiece = 1;
// Pieces 1 to 4 match the four session fields that ApplyReportedChoice fills in this order.
constexpr std::size_t kValuePieceCount = 4;

// Bytes 1 through space count as blank; NUL is not blank, but SplitCommaText cuts its text at the
// first NUL before scanning.
bool IsBlank(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

// -1 marks a character that is not a hex digit, which PercentDecode tests with >= 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" escapes become their bytes (UTF-8 text comes back whole); a "%" not followed by two
// hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = 0, low = 0;
    // Both digits must be present: in "x%41" the escape becomes 'A', while a trailing "%4" is
    // copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && (high = HexDigit(text[i + 1])) >= 0 &&
        (low = HexDigit(text[i + 2])) >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  // An escape can yield any byte, so the decoded text goes through SanitizeUtf8.
  return SanitizeUtf8(decoded);
}

std::string ChangeGameCaption(int langMode) {
  return PickText(langMode, "ChangeGame", "更换游戏");
}

std::string ChoiceConfirmation(int langMode) {
  return PickText(
      langMode, "Please select a good game, then choose a suitable line, and finally click Connect",
      "请您选择好游戏后，再选择一条合适的线路，最后点击启动加速");
}

}  // namespace

RouteMode RouteModeOf(int routeTypeIndex, int activeTab) {
  // Route-set index 0 or the total-app tab gives all traffic. Any other non-negative index gives
  // per game, and only a negative index, such as RouteSetIndex's -1, outside that tab gives None.
  if (routeTypeIndex == 0 || activeTab == kTotalAppTab) return RouteMode::AllTraffic;
  if (routeTypeIndex >= 1) return RouteMode::PerGame;
  return RouteMode::None;
}

// Blanks around pieces are trimmed. A piece opening with a quote runs to the closing quote, with a
// doubled quote standing for one. Example: ` a , "b""c" ,` split on ',' gives "a", `b"c` and an
// empty last piece.
std::vector<std::string> SplitCommaText(std::string_view text, char delimiter) {
  std::vector<std::string> pieces;
  // Only the text before the first NUL is read.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  const std::size_t end = text.size();
  std::size_t p = 0;
  while (p < end && IsBlank(text[p])) ++p;
  while (p < end) {
    std::string piece;
    if (text[p] == '"') {
      for (++p; p < end; ++p) {
        if (text[p] != '"') {
          piece += text[p];
        } else if (p + 1 < end && text[p + 1] == '"') {
          piece += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      std::size_t start = p;
      while (p < end && !IsBlank(text[p]) && text[p] != delimiter) ++p;
      piece.assign(text.substr(start, p - start));
    }
    pieces.push_back(std::move(piece));
    while (p < end && IsBlank(text[p])) ++p;
    if (p < end && text[p] == delimiter) {
      // A delimiter that ends the text yields a final empty piece, so "a#" gives "a" and "".
      if (p + 1 == end) pieces.emplace_back();
      do ++p;
      while (p < end && IsBlank(text[p]));
    }
  }
  return pieces;
}

// Piece 0 is skipped. Reading stops at the first missing piece or one without a value, so the
// result holds 0 to 4 values in order: "page#set=3#game=x" gives "3" and "x".
std::vector<std::string> ParseGameChoice(std::string_view address) {
  std::vector<std::string> values;
  std::vector<std::string> pieces = SplitCommaText(address, '#');
  for (std::size_t i = kFirstValuePiece; i < kFirstValuePiece + kValuePieceCount; ++i) {
    if (i >= pieces.size()) break;
    std::vector<std::string> keyAndValue = SplitCommaText(pieces[i], '=');
    if (keyAndValue.size() < 2) break;
    values.push_back(PercentDecode(keyAndValue[1]));
  }
  return values;
}

// Case-insensitive match; -1 when no item matches, which ApplyReportedChoice hands to the list
// unchanged.
int RouteSetIndex(const std::vector<std::string>& items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (EqualsIgnoreCase(items[i], name)) return static_cast<int>(i);
  return -1;
}

std::string AllOtherGamesText(int langMode) {
  return PickText(langMode, kAllOtherGamesEnglish, kAllOtherGamesChinese);
}

// ---------------------------------------------------------------------------------------------

GameSelection::GameSelection(Session& session, WindowState<MainControl>& state,
                             SettingsStore& settings)
    : session_(session), state_(state), settings_(settings) {}

void GameSelection::SetRouteSets(std::vector<std::string> names) {
  state_.SetItems(MainControl::routeSetList, std::move(names));
  SelectAllGames();
}

void GameSelection::SelectAllGames() {
  state_.SetItemIndex(MainControl::routeSetList, 0);
}

void GameSelection::SwitchGameTab(int tab) {
  state_.SetItemIndex(MainControl::gameTabs, tab);
}

RouteMode GameSelection::CurrentRouteMode() const {
  return RouteModeOf(state_.ItemIndex(MainControl::routeSetList),
                     state_.ItemIndex(MainControl::gameTabs));
}

void GameSelection::RestoreStored() {
  using namespace stored_selection;
  // The choice is read from the local-machine root; if the selection key cannot be opened, nothing
  // changes, not even the tab.
  Registry registry(settings_, SettingsRoot::LocalMachine);
  if (!OpenSelectionKey(registry)) return;
  const std::string routeType = ReadStoredText(registry, kRouteType);
  const std::string gameName = ReadStoredText(registry, kGameName);
  const int routeSets = static_cast<int>(state_.Items(MainControl::routeSetList).size());

  // A stored route set other than the first that the route list still has, or the first set
  // chosen as "all other games".
  bool restore = (!routeType.empty() && routeType != kNone && routeType != "0" &&
                  StoredInteger(routeType, kRouteType) < routeSets) ||
                 (gameName == AllOtherGamesText(session_.language) && routeType == "0");
  // With three route sets, a stored "2" restores index 2 and the three labels, while "5" is
  // skipped. A "0" restores only when the stored game name is the all-other-games text in the
  // current language.
  if (restore) {
    int index =
        (!routeType.empty() && routeType != kNone) ? StoredInteger(routeType, kRouteType) : 0;
    state_.SetItemIndex(MainControl::routeSetList, index);
    const std::pair<MainControl, const char*> labels[] = {{MainControl::gameAreaValue, kGameArea},
                                                          {MainControl::gameNameValue, kGameName},
                                                          {MainControl::gameZoneValue, kGameZone}};
    for (const auto& [label, value] : labels) {
      std::string text = ReadStoredText(registry, value);
      // An empty or kNone stored value clears the label instead of showing it.
      state_.SetCaption(label, (text.empty() || text == kNone) ? std::string() : text);
    }
  }

  // The tab defaults to the game-speed tab and takes a stored value only within 0 to
  // kRouteTabCount-1. It is set whether or not a choice was restored.
  int tab = kGameSpeedTab;
  std::string tabText = ReadStoredText(registry, kActiveTab);
  if (!tabText.empty() && tabText != kNone) {
    int stored = StoredInteger(tabText, kActiveTab);
    if (stored >= 0 && stored < kRouteTabCount) tab = stored;
  }
  state_.SetItemIndex(MainControl::gameTabs, tab);
}

// A zone caption alone shows a game. Without one, only the all-other-games text counts, in its
// Chinese, traditional or English form, so a name stored in another language still matches.
bool GameSelection::GameShown() const {
  if (!state_.Caption(MainControl::gameZoneValue).empty()) return true;
  const std::string& name = state_.Caption(MainControl::gameNameValue);
  return name == kAllOtherGamesChinese || name == AllOtherGamesText(kLangTraditional) ||
         name == kAllOtherGamesEnglish;
}

void GameSelection::ShowChangeGameCaption() {
  state_.SetCaption(MainControl::chooseGameButton, ChangeGameCaption(session_.language));
}

void GameSelection::RestoreAtStartUp() {
  try {
    RestoreStored();
  } catch (const std::exception&) {
    // An unreadable stored value ends the restore where it stands.
  }
  // The button caption is checked even after a failed restore, against whatever part was already
  // applied.
  if (GameShown()) ShowChangeGameCaption();
}

bool GameSelection::ApplyReportedChoice(std::string_view address) {
  // Addresses without the marker are ordinary navigation and return false, which leaves the dialog
  // open.
  if (!ContainsIgnoreCase(address, kGameChoiceMarker)) return false;
  std::vector<std::string> values = ParseGameChoice(address);
  std::string* targets[] = {&session_.lines.gameRouteId, &session_.lines.gameName,
                            &session_.lines.gameLineArea, &session_.lines.gameZone};
  // Values are written as far as they go, so a partial address updates the first session fields
  // and returns true before any caption changes; the dialog then still closes.
  for (std::size_t i = 0; i < values.size(); ++i) *targets[i] = values[i];
  if (values.size() < kValuePieceCount) return true;

  state_.SetCaption(MainControl::gameNameValue, session_.lines.gameName);
  state_.SetCaption(MainControl::gameAreaValue, session_.lines.gameLineArea);
  state_.SetCaption(MainControl::gameZoneValue, session_.lines.gameZone);
  // An unmatched route id selects -1, which RouteModeOf reads as None unless the total-app tab is
  // active.
  state_.SetItemIndex(
      MainControl::routeSetList,
      RouteSetIndex(state_.Items(MainControl::routeSetList), session_.lines.gameRouteId));
  ShowChangeGameCaption();
  return true;
}

void GameSelection::ChooseAllOtherGames() {
  // All other games is route set 0 with area and zone cleared, which RouteModeOf maps to all
  // traffic.
  state_.SetItemIndex(MainControl::routeSetList, 0);
  state_.SetCaption(MainControl::gameAreaValue, "");
  state_.SetCaption(MainControl::gameZoneValue, "");
  state_.SetCaption(MainControl::gameNameValue, AllOtherGamesText(session_.language));
  ShowChangeGameCaption();
}

// ---------------------------------------------------------------------------------------------

GameDialogController::GameDialogController(Session& session, GameSelection& games)
    : session_(session), games_(games) {}

// The tab list takes its names from the three tab captions set above, so those must come first;
// the two pages get addresses built from the service host.
void GameDialogController::OnShow() {
  const int lang = session_.language;
  state_.SetCaption(GameDialogControl::window, PickText(lang, "select game", "选择游戏"));
  state_.SetCaption(GameDialogControl::hotGamesTab, PickText(lang, "hot game", "热门游戏"));
  state_.SetCaption(GameDialogControl::gameListTab, PickText(lang, "game list", "游戏大全"));
  state_.SetCaption(GameDialogControl::otherGamesTab, PickText(lang, "other game", "其它游戏"));
  state_.SetCaption(GameDialogControl::allOtherGamesButton, AllOtherGamesText(lang));
  state_.SetCaption(GameDialogControl::hintLabel,
                    PickText(lang,
                             "If the game does not include the game list, please contact customer "
                             "service or click on all other games",
                             "如果游戏大全中没有包含您所玩的游戏，请选择点击  \"其他所有游戏\"  "
                             "即可;也可以联系客服手动添加"));
  state_.SetItems(GameDialogControl::gameTabs, {state_.Caption(GameDialogControl::hotGamesTab),
                                                state_.Caption(GameDialogControl::gameListTab),
                                                state_.Caption(GameDialogControl::otherGamesTab)});
  state_.SetItemIndex(GameDialogControl::gameTabs, 0);
  state_.SetCaption(GameDialogControl::hotGamesPage,
                    ServiceClient::Url(session_.service.host, endpoints::kHotGames));
  state_.SetCaption(GameDialogControl::gameListPage,
                    ServiceClient::Url(session_.service.host, endpoints::kGameList));
}

void GameDialogController::ConfirmAndClose() {
  // Without a view nothing is shown or closed, though the choice has already been applied.
  if (!view_) return;
  view_->ShowMessage(MessageIcon::None, ChoiceConfirmation(session_.language));
  view_->Close();
}

void GameDialogController::PageNavigated(const std::string& address) {
  if (games_.ApplyReportedChoice(address)) ConfirmAndClose();
}

void GameDialogController::ChooseAllOtherGamesButton() {
  games_.ChooseAllOtherGames();
  ConfirmAndClose();
}

void GameDialogController::HoverHotGamesTab() {
  // Hovering the hot-games tab moves focus to its page, and only when a view is attached.
  if (view_) view_->SetFocus(static_cast<int>(GameDialogControl::hotGamesPage));
}

}  // namespace tarvo
