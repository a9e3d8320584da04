#pragma once
// Area and line selection of the main window: the area list, the line list, the name search,
// and the line table's rows, refilled from the line list; the last area and line restored from
// the per-machine store; no refill while the batch latency test runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lines/line_catalogue.h"
#include "lines/line_record.h"
#include "lines/line_table.h"
#include "platform/settings_store.h"
#include "session/session.h"
#include "util/scramble.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// The rows of `area` of the line list in its order, as the line table shows them: entries with
// an empty value are left out and a repeated key carries its first entry's value. A malformed
// entry ends the rows there and is handed to `malformed`.
std::vector<std::shared_ptr<LineRecord>> AreaLineRows(
    const IniDocument& lineList, const std::string& area, int langMode,
    const ScrambleScheme& scramble,
    const std::function<void(const MalformedLineEntry&)>& malformed);

class LineSelection {
 public:
  LineSelection(Session& session, WindowState<MainControl>& state, LineTable& table,
                SettingsStore& settings, WindowView& view, const ScrambleScheme& scramble);

  // Area list := the areas of the catalogue, then the stored area and line restored. The table
  // is not touched.
  void RebuildAreas();
  // Table := every line of `area`; the line list stays as it is.
  void ShowAreaLines(const std::string& area);
  // A change of the area list: table and line list for the selected area, line 0 selected,
  // search text cleared.
  void FillLinesOfArea();
  // The search's variant: only lines whose name contains the search text (letter case
  // significant) go into the table; the search text stays.
  void FillFilteredLinesOfArea();
  // Area list rebuilt for the search, with the area saved before it selected.
  void SearchAreas();
  // The search button (and Enter in the search box).
  void SearchLines();
  // A click or double-click on the table: the focused row's line is selected in the line list.
  void ChooseTableLine();

  // At the first show of the main window: the stored area and line come back, or area 0.
  void RestoreAtFirstShow();
  // After the catalogue has been replaced by a refresh.
  void RestoreAfterRefresh();

  // Selects the first item of the line list equal to `name` (letter case ignored or not);
  // no selection when none matches.
  void SelectLine(const std::string& name, bool ignoreCase);
  // "当前节点：" / "Line:" followed by the line list's text.
  void ShowCurrentLineLabel();

  // Whether a refill is refused now; the refusal is shown to the user.
  bool RefillRefused();

 private:
  std::vector<std::string> LineNames(const std::string& area) const;
  // Adds the rows of `area` (those whose name contains `filter`, when one is given). A
  // malformed entry stops the fill there and is shown; the rows before it stay.
  void AddAreaRows(const std::string& area, const std::string* filter);
  void FillLineList(const std::string& area);
  void RestoreStoredSelection();

  Session& session_;
  WindowState<MainControl>& state_;
  LineTable& table_;
  SettingsStore& settings_;
  WindowView& view_;
  const ScrambleScheme& scramble_;
};

}  // namespace tarvo
