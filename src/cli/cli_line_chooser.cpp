/*
 * Resolves the area, line and route choice from the command line against the line catalogue, once,
 * in the constructor, and hands the result to the connect engine as its LineChooser. The
 * constructor checks the area, the line and the route set in turn, throws CliChoiceError for the
 * first one missing, and builds the request the engine dials. ChooseRowAfter then moves current_
 * through the area's rows, and LineIndex reads back which entry is being dialled for the stored
 * selection.
 */
#include "cli/cli_line_chooser.h"

#include <algorithm>

#include "cli/console_views.h"
#include "lines/game_selection.h"
#include "util/text.h"

namespace tarvo {

namespace {

// ` "a" "b"`: the names a refusal lists, each shown as the terminal may print it.
std::string QuotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " \"" + TerminalText(name) + "\"";
  return text;
}

}  // namespace

CliLineChooser::CliLineChooser(const IniDocument& lineList, const AreaRows& rowsOf,
                               const CliLineRequest& wanted, const CliChoiceStart& start) {
  // Areas are the catalogue's section names; the match is exact, and the position is the stored
  // area index.
  const std::vector<std::string> areas = lineList.SectionNames();
  auto area = std::find(areas.begin(), areas.end(), wanted.area);
  if (area == areas.end())
    throw CliChoiceError{"no area \"" + TerminalText(wanted.area) +
                         "\"; the areas are:" + QuotedList(areas)};
  areaIndex_ = static_cast<int>(area - areas.begin());

  if (const IniSection* section = lineList.FindSection(wanted.area))
    for (const IniEntry& entry : section->entries) lineNames_.push_back(entry.key);
  // The line must be a key in the area's section. The rows may still lack it, which leaves
  // current_ null.
  if (std::find(lineNames_.begin(), lineNames_.end(), wanted.line) == lineNames_.end())
    throw CliChoiceError{"no line \"" + TerminalText(wanted.line) + "\" in area \"" +
                         TerminalText(wanted.area) + "\""};
  rows_ = rowsOf(wanted.area);
  // The line's row: the last of that name (an entry without a value has none).
  for (const std::shared_ptr<LineRecord>& row : rows_)
    if (row->name == wanted.line) current_ = row;

  routeSetIndex_ = start.routeSetIndex;
  tab_ = start.tab;
  // --all-traffic sets the all-apps tab. A named route set below overrides it with the game tab.
  if (wanted.allTraffic) tab_ = kTotalAppTab;
  if (!wanted.routeSet.empty()) {
    const int index = tarvo::RouteSetIndex(start.routeSets, wanted.routeSet);
    if (index < 0)
      throw CliChoiceError{"no route set \"" + TerminalText(wanted.routeSet) +
                           "\"; the route sets are:" + QuotedList(start.routeSets)};
    routeSetIndex_ = index;
    tab_ = kGameSpeedTab;
  }

  request_.area = wanted.area;
  request_.line = wanted.line;
  // Mode 2 and mode 1 pick the protocol; any other value keeps the one the run started with.
  request_.protocol = wanted.mode == 2   ? TunnelProtocol::L2tp
                      : wanted.mode == 1 ? TunnelProtocol::Pptp
                                         : start.protocol;
  request_.routeMode = RouteModeOf(routeSetIndex_, tab_);
  // A set name is filled in only for an index inside the offered list, so -1 leaves none.
  if (routeSetIndex_ >= 0 && static_cast<std::size_t>(routeSetIndex_) < start.routeSets.size())
    request_.routeSet = start.routeSets[static_cast<std::size_t>(routeSetIndex_)];
}

ConnectRequest CliLineChooser::ChosenLine() {
  ConnectRequest request = request_;
  request.tableRow = current_;
  // A blank name is no line: the engine asks for one.
  if (Trim(request.line).empty()) return ConnectRequest{{}, request.line, {}, {}, {}, current_};
  return request;
}

std::shared_ptr<LineRecord> CliLineChooser::ChooseRowAfter(const LineRecord* current) {
  if (rows_.size() <= 1) return nullptr;  // the one line is dialled again; no line, no change
  std::size_t next = 0;
  // Finds the row after the current one. A current row that is unknown or last gives 0. For
  // example, with rows A, B, C, after B comes C and after C comes A.
  for (std::size_t i = 0; i + 1 < rows_.size(); ++i)
    if (rows_[i].get() == current) next = i + 1;
  current_ = rows_[next];
  request_.line = current_->name;
  return current_;
}

int CliLineChooser::LineIndex() const {
  auto found = std::find(lineNames_.begin(), lineNames_.end(), request_.line);
  // -1 when the dialled name is not among the area's entries.
  return found == lineNames_.end() ? -1 : static_cast<int>(found - lineNames_.begin());
}

}  // namespace tarvo
