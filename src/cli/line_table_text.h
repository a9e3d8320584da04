#pragma once
// The line table as text: the column captions of the main window's table, then one row per
// line in the table's order, the columns in the window's display order, padded to their widest cell
// on a terminal.
#include <string>

#include "lines/line_table.h"
#include "views/main_controls.h"
#include "views/window_state.h"

namespace tarvo {

// Columns of a cell of mixed scripts on a terminal: East Asian wide characters take two.
std::size_t TerminalWidth(const std::string& text);

std::string LineTableText(const LineTable& table, const WindowState<MainControl>& state);

}  // namespace tarvo
