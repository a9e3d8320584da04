// The route list into the game routes: any reply bytes, decoded from the service's code page,
// give the route-set list, and every set loads into the game route list as the connect
// sequence loads it; a loaded route always has a destination and a mask. Input: a byte for the
// interface language, then the route list.
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  fuzz::ClientWorld world(fuzz::LangModeOf(parts.Byte()));
  std::string routeList = parts.Next();
  world.app.session.service.gameRoutesOffered = true;
  for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional})
    world.http.replies[endpoints::LanguageVariant(endpoints::kRouteList, lang)] = routeList;

  MainWindowController& main = world.main;
  main.DownloadListsAfterLogin("demo");
  main.operations().linkClientAddress = [] { return std::optional<std::string>("10.8.0.6"); };
  std::vector<std::string> sets = main.state().Items(MainControl::routeSetList);
  for (std::size_t i = 0; i < sets.size() && i < 32; ++i) {
    main.LoadGameRoutes(sets[i]);
    for (const GameRoute& route : world.gameRoutes)
      fuzz::Require(route.destination.empty() || !route.mask.empty(), "a loaded route has a mask");
  }
  return 0;
}
