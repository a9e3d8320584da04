// The line list into the catalogue: any reply bytes, decoded from the service's code page, fill
// the area list and, area by area, the line table (every entry decoded into a line record), are
// searched and sorted, as the main window does after a login. Input: a byte for the interface
// language, the line list, then optionally a NUL and a search text.
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  fuzz::ClientWorld world(fuzz::LangModeOf(parts.Byte()));
  std::string lineList = parts.Next();
  std::string search = parts.Next();
  for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional})
    world.http.replies[endpoints::LanguageVariant(endpoints::kLineList, lang)] = lineList;

  MainWindowController& main = world.main;
  main.DownloadListsAfterLogin("demo");
  main.OnShow();
  main.RunStartupWork();

  std::size_t areas = main.state().Items(MainControl::areaList).size();
  for (std::size_t i = 0; i < areas && i < 16; ++i) {
    main.SelectArea(static_cast<int>(i));
    if (main.table().RowCount() > 0) {
      main.FocusTableRow(main.table().RowCount() - 1);
      main.ChooseTableLine();
    }
    for (int column = 0; column < 4; ++column) main.SortTable(column);
  }
  main.EditLineSearch(search);
  main.SearchLines();
  return 0;
}
