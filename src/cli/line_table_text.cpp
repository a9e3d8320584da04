/*
 * Lays out the line table as aligned text for a terminal. Widths are counted in terminal columns,
 * decoding UTF-8 by hand and giving East Asian wide characters two, so mixed-script names still
 * line up. All rows are collected first, then the widest cell of each column is found, then every
 * line is padded.
 */
#include "cli/line_table_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/console_views.h"

namespace tarvo {

namespace {

constexpr std::array<MainControl, kLineColumnCount> kColumnCaptions{
    MainControl::lineNameColumn, MainControl::delayColumn, MainControl::onlineRateColumn,
    MainControl::modeTwoColumn};
// Spaces between columns, beyond the widest cell's width.
constexpr std::size_t kColumnGap = 2;

// The first code point of a UTF-8 sequence starting at `text[i]`; `length` gets its bytes.
char32_t CodePointAt(const std::string& text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte decides the length. For "é" (C3 A9) the length is 2: the lead keeps its low five
  // bits, 0x03, and the continuation byte adds six more bits, giving 0xE9. A sequence cut short by
  // the end of the text counts as one byte.
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) {
    length = 1;
    return lead;
  }
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t TerminalWidth(const std::string& text) {
  std::size_t width = 0;
  // Example: "中a" is 2 + 1 = 3 columns.
  for (std::size_t i = 0, length = 0; i < text.size(); i += length)
    width += Wide(CodePointAt(text, i, length)) ? 2 : 1;
  return width;
}

std::string LineTableText(const LineTable& table, const WindowState<MainControl>& state) {
  std::vector<std::array<std::string, kLineColumnCount>> cells;
  std::array<std::string, kLineColumnCount> header;
  // Captions come from the window state unfiltered; only the table's cell texts pass through
  // TerminalText.
  for (int c = 0; c < kLineColumnCount; ++c)
    header[static_cast<std::size_t>(c)] =
        state.Caption(kColumnCaptions[static_cast<std::size_t>(c)]);
  cells.push_back(header);
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    std::array<std::string, kLineColumnCount> texts;
    for (int c = 0; c < kLineColumnCount; ++c)
      texts[static_cast<std::size_t>(c)] = TerminalText(table.CellText(row, c));
    cells.push_back(std::move(texts));
  }
  std::array<std::size_t, kLineColumnCount> widths{};
  for (const auto& texts : cells)
    for (std::size_t c = 0; c < texts.size(); ++c)
      widths[c] = std::max(widths[c], TerminalWidth(texts[c]));

  std::string text;
  for (const auto& texts : cells) {
    std::string line;
    for (std::size_t c = 0; c < texts.size(); ++c) {
      line += texts[c];
      // The last column gets no padding. The others are filled to their widest cell plus the gap:
      // width 6 and a 4-column cell give 4 spaces.
      if (c + 1 < texts.size()) line.append(widths[c] - TerminalWidth(texts[c]) + kColumnGap, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace tarvo
