// Game page addresses: any address a game page navigates to is read for a reported choice (at
// most four values), applied to the main window's game side, stored at the close and loaded as
// the game's routes. Input: a byte for the interface language, then the address.
#include "lines/game_selection.h"
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  fuzz::ClientWorld world(fuzz::LangModeOf(parts.Byte()));
  std::string address = parts.Next();
  world.app.session.service.gameRoutesOffered = true;
  world.http.replies[endpoints::kRouteList] =
      "[全部游戏]\n[lol]\n1=203.0.113.0|255.255.255.0\n[dota2]\n1=198.51.100.0|255.255.255.0\n";
  MainWindowController& main = world.main;
  main.DownloadListsAfterLogin("demo");

  std::vector<std::string> values = ParseGameChoice(address);
  fuzz::Require(values.size() <= 4, "a choice has at most four values");

  GameDialogController dialog(world.app.session, main.games());
  fuzz::QuietWindowView dialogView;
  dialog.SetView(dialogView);
  dialog.OnShow();
  dialog.PageNavigated(address);

  if (main.CurrentRouteMode() == RouteMode::PerGame)
    main.LoadGameRoutes(main.state().Text(MainControl::routeSetList));
  main.SelectionValues();
  return 0;
}
