/*
 * Tests how the main window controller restores a stored area and line, fills the line list and
 * line table, filters by search text, and handles a running batch test, malformed entries and
 * clicks on rows. Each test builds a MainWindowWorld, a recording view and a controller over a
 * small catalogue, then reads results back through the controller's window state, selection and
 * table. Messages meant for the user land in the recording view, so an empty message list shows
 * that a path ended silently. Stored selection values are written as text under the
 * stored_selection names before a restore is called.
 */
#include "lines/line_selection.h"

#include <gtest/gtest.h>

#include "app/main_window_controller.h"
#include "lines/stored_selection.h"
#include "support/main_window_fixture.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;
using testing::RecordingMainView;
using Texts = std::vector<std::string>;

// Three areas; "West" has no entries; "East" has a line with an empty value, which gets no row.
constexpr const char* kCatalogue =
    "[North]\n"
    "N-Alpha={10.0.0.1},95%,1,1\n"
    "N-Beta={10.0.0.2},90%,2,3\n"
    "N-Gamma={10.0.0.3},85%,1,\n"
    "[West]\n"
    "[East]\n"
    "E-One={10.0.1.1},70%,1,1\n"
    "E-Empty=\n"
    "E-TWO={10.0.1.2},60%,1,2\n"
    "e-two-lower={10.0.1.3},60%,1,2\n";

// Members are built in declaration order, so the world and view exist before the controller's
// constructor takes references to them; the catalogue is set only after the controller is built.
class LineSelectionTest : public ::testing::Test {
 protected:
  LineSelectionTest() : controller_(world_.app, view_, world_.gameRoutes) {
    world_.SetLineList(kCatalogue);
  }

  WindowState<MainControl>& state() { return controller_.state(); }
  LineSelection& selection() { return controller_.selection(); }
  LineTable& table() { return controller_.table(); }
  // Reads the name column of every row in the table's current order, so comparisons see the
  // table's filtering and sorting as they stand.
  Texts Rows() {
    Texts names;
    for (std::size_t i = 0; i < table().RowCount(); ++i)
      names.push_back(table().CellText(i, kNameColumn));
    return names;
  }
  // ItemIndex gives -1 when nothing is selected, as the expectations below rely on.
  int Area() { return state().ItemIndex(MainControl::areaList); }
  int LineIndex() { return state().ItemIndex(MainControl::lineList); }

  MainWindowWorld world_;
  RecordingMainView view_;
  MainWindowController controller_;
};

TEST_F(LineSelectionTest, FirstShowRestoresTheStoredAreaAndLine) {
  struct Case {
    // A null field writes no stored value at all, which differs from "", which stores an empty
    // text.
    const char* area;  // nullptr: the value is missing
    const char* line;
    int areaIndex;
    int lineIndex;
    Texts rows;
  };
  const Texts north{"N-Alpha", "N-Beta", "N-Gamma"};
  const Texts east{"E-One", "E-TWO", "e-two-lower"};
  // Each case lists the stored area, the stored line, the expected area and line indexes, and the
  // table rows. Example: area "2" with line "9" selects East and shows its three rows, but 9 lies
  // past its four list items, so the line index stays -1.
  const Case cases[] = {
      {nullptr, nullptr, 0, 0, north},
      {"-1", nullptr, 0, 0, north},
      {"", "", 0, 0, north},
      {"2", "2", 2, 2, east},
      {"2", "-1", 2, 0, east},
      {"2", "9", 2, -1, east},    // a line beyond the list: no line selected
      {"2", "two", 2, -1, east},  // not a number: the restore stops, the area stays
      {"3", "1", 0, 0, north},    // an area beyond the list: area 0 and its first line
      {"-2", "1", 0, 0, north},
      {"east", "1", 0, 0, north},  // not a number: nothing restored, area 0
      {"1", "0", 1, -1, {}},       // the area without lines
  };
  // Each case gets its own world, view and controller, so no stored value or selection carries
  // over from an earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area ? c.area : "(missing)") + " / " +
                 (c.line ? c.line : "(missing)"));
    MainWindowWorld world;
    RecordingMainView view;
    MainWindowController controller(world.app, view, world.gameRoutes);
    world.SetLineList(kCatalogue);
    if (c.area) world.StoreSelection(stored_selection::kAreaIndex, c.area);
    if (c.line) world.StoreSelection(stored_selection::kLineIndex, c.line);
    controller.selection().RestoreAtFirstShow();
    EXPECT_EQ(controller.state().ItemIndex(MainControl::areaList), c.areaIndex);
    EXPECT_EQ(controller.state().ItemIndex(MainControl::lineList), c.lineIndex);
    Texts rows;
    for (std::size_t i = 0; i < controller.table().RowCount(); ++i)
      rows.push_back(controller.table().CellText(i, kNameColumn));
    EXPECT_EQ(rows, c.rows);
    EXPECT_TRUE(view.messages.empty());
  }
}

// An integer is stored where text is expected: the restore ends with no message, area 0 stays
// selected and its rows are shown.
TEST_F(LineSelectionTest, AStoredValueOfAnotherTypeEndsTheRestoreSilently) {
  // The key is normalized and created first so that the integer value can be written under the
  // area name.
  std::string key = NormalizeKeyPath(stored_selection::kKey);
  world_.settings.CreateKey(SettingsRoot::LocalMachine, key);
  world_.settings.Write(SettingsRoot::LocalMachine, key, stored_selection::kAreaIndex,
                        SettingValue::Integer(2));
  selection().RestoreAtFirstShow();
  EXPECT_EQ(Area(), 0);
  EXPECT_EQ(Rows(), (Texts{"N-Alpha", "N-Beta", "N-Gamma"}));
  EXPECT_TRUE(view_.messages.empty());
}

// After a refresh the stored area is used again, but the line goes to 0 rather than the stored 2,
// and the search text is cleared.
TEST_F(LineSelectionTest, RefreshRestoresTheAreaButNotTheLine) {
  world_.StoreSelection(stored_selection::kAreaIndex, "2");
  world_.StoreSelection(stored_selection::kLineIndex, "2");
  state().SetText(MainControl::lineSearchText, "E-");
  selection().RestoreAfterRefresh();
  EXPECT_EQ(Area(), 2);
  EXPECT_EQ(LineIndex(), 0);
  EXPECT_EQ(state().Text(MainControl::lineSearchText), "");
  EXPECT_EQ(Rows(), (Texts{"E-One", "E-TWO", "e-two-lower"}));

  // An area beyond the list leaves everything empty after a refresh: no fallback to area 0.
  world_.StoreSelection(stored_selection::kAreaIndex, "3");
  // Area 3 lies past the three areas, so the area index becomes -1 and both the line list and the
  // table stay empty.
  selection().RestoreAfterRefresh();
  EXPECT_EQ(Area(), -1);
  EXPECT_TRUE(state().Items(MainControl::lineList).empty());
  EXPECT_EQ(table().RowCount(), 0u);
  EXPECT_TRUE(view_.messages.empty());
}

// The line list takes every entry of the area, E-Empty included, while the table only gets rows
// for entries with a value; the search text is cleared.
TEST_F(LineSelectionTest, AreaChangeFillsTableAndLinesOrKeepsTheSearchForAnEmptyArea) {
  selection().RestoreAtFirstShow();
  state().SetText(MainControl::lineSearchText, "x");
  controller_.SelectArea(2);
  EXPECT_EQ(state().Items(MainControl::lineList),
            (Texts{"E-One", "E-Empty", "E-TWO", "e-two-lower"}));
  EXPECT_EQ(LineIndex(), 0);
  EXPECT_EQ(Rows(), (Texts{"E-One", "E-TWO", "e-two-lower"}));  // the empty value has no row
  EXPECT_EQ(state().Text(MainControl::lineSearchText), "");

  // For West, which has no lines, both lists stay empty and the search text "x" is kept.
  state().SetText(MainControl::lineSearchText, "x");
  controller_.SelectArea(1);
  EXPECT_TRUE(state().Items(MainControl::lineList).empty());
  EXPECT_EQ(table().RowCount(), 0u);
  EXPECT_EQ(state().Text(MainControl::lineSearchText), "x");
}

TEST_F(LineSelectionTest, NoRefillWhileTheBatchTestRuns) {
  selection().RestoreAtFirstShow();
  // The first row's record is kept so that pointer equality later shows the table was not
  // refilled.
  std::shared_ptr<LineRecord> first = table().Row(0);
  // With the batch test marked running, each refill shows an information message and leaves the
  // table alone.
  world_.app.session.lines.speedTestRunning = true;
  controller_.SelectArea(2);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text, "请先关闭测速");
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(Area(), 2);              // the list shows the area just chosen...
  EXPECT_EQ(table().Row(0), first);  // ...while the table keeps the previous area's records
  EXPECT_EQ(state().Items(MainControl::lineList)[0], "N-Alpha");

  // In English the message text changes; ShowAreaLines and FillFilteredLinesOfArea each add one
  // message, taking the count from 1 to 3.
  world_.app.session.language = kLangEnglish;
  selection().ShowAreaLines("East");
  selection().FillFilteredLinesOfArea();
  ASSERT_EQ(view_.messages.size(), 3u);
  EXPECT_EQ(view_.messages[2].text, "please close bat speed");
  EXPECT_EQ(table().Row(0), first);
}

TEST_F(LineSelectionTest, SearchIsCaseSensitiveAndFocusesTheFirstRow) {
  selection().RestoreAtFirstShow();
  controller_.SelectArea(2);
  struct Case {
    const char* text;
    Texts rows;
    const char* selected;  // the line list's text afterwards
  };
  const Case cases[] = {
      {"TWO", {"E-TWO"}, "E-TWO"},
      {"two", {"e-two-lower"}, "e-two-lower"},
      {"", {"E-One", "E-TWO", "e-two-lower"}, "E-One"},
      {"nothing", {}, "E-One"},  // no match: empty table, the line list at its first line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    controller_.EditLineSearch(c.text);
    // Key code 13 (Enter) runs the search on the text just edited.
    controller_.LineSearchKeyPress(13);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(state().Text(MainControl::lineList), c.selected);
    EXPECT_EQ(state().Text(MainControl::lineSearchText), c.text);  // the search text stays
    EXPECT_EQ(Area(), 2);
    // The search filters only the table; the line list keeps all four entries of East.
    EXPECT_EQ(state().Items(MainControl::lineList).size(), 4u);  // every line of the area
    if (!c.rows.empty()) {
      EXPECT_EQ(table().Focused(), table().Row(0));
    }
  }
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(LineSelectionTest, SearchWithoutASelectedAreaStopsWithAMessage) {
  world_.StoreSelection(stored_selection::kAreaIndex, "7");
  // Stored area 7 is past the list, so the first show falls back to area 0, while a refresh leaves
  // no area selected.
  selection().RestoreAtFirstShow();   // area 0 through the fallback
  selection().RestoreAfterRefresh();  // now no area is selected
  ASSERT_EQ(Area(), -1);
  // A blank record makes any refill show up as a change in the row count.
  table().Add(std::make_shared<LineRecord>());
  controller_.SearchLines();
  EXPECT_EQ(Area(), -1);
  EXPECT_EQ(table().RowCount(), 1u);  // not refilled
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Information);
}

TEST_F(LineSelectionTest, LookupsIgnoreLetterCaseAndRepeatedKeysCarryTheFirstValue) {
  world_.SetLineList(
      "[Asia]\n"
      "Dup={10.0.0.1},50%,1,1\n"
      "Ärger=\n"
      "dup={10.0.0.2},60%,2,2\n"
      "ärger={10.0.0.3},70%,1,1\n"  // the first entry of this name is empty: no row
      "Other={10.0.0.4},80%,1,1\n");
  selection().ShowAreaLines("ASIA");
  ASSERT_EQ(table().RowCount(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    std::shared_ptr<LineRecord> row = table().Row(i);
    EXPECT_EQ(row->ip, "10.0.0.1");
    EXPECT_EQ(row->onlineRate, "50%");
  }
  EXPECT_EQ(table().Row(1)->name, "dup");
  EXPECT_EQ(table().Row(2)->ip, "10.0.0.4");
  // The catalogue holds the address as world_.Scrambled produces it, while the table rows hold the
  // plain address.
  EXPECT_EQ(world_.app.session.catalogue.lineList.ReadString("asia", "DUP"),
            world_.Scrambled("10.0.0.1") + ",50%,1,1");
}

// "yes" sits where a number is expected: the fill stops at Bad with one error message naming it,
// and the rows before it stay.
TEST_F(LineSelectionTest, AMalformedEntryStopsTheFillWithAMessageAndKeepsTheRowsBefore) {
  world_.SetLineList(
      "[Asia]\n"
      "Good={10.0.0.1},50%,1,1\n"
      "Bad={10.0.0.2},60%,yes,2\n"
      "After={10.0.0.3},60%,1,2\n");
  selection().RestoreAtFirstShow();
  EXPECT_EQ(Rows(), Texts{"Good"});
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].icon, MessageIcon::Error);
  EXPECT_NE(view_.messages[0].text.find("Bad"), std::string::npos);
  EXPECT_EQ(state().Items(MainControl::lineList).size(), 3u);  // the line list is complete

  // A search that matches only After never reaches Bad, so no second message appears.
  controller_.EditLineSearch("After");  // a search that skips the bad entry fills without it
  controller_.SearchLines();
  EXPECT_EQ(Rows(), Texts{"After"});
  EXPECT_EQ(view_.messages.size(), 1u);
}

// An empty catalogue gives no areas; a stored area index then selects nothing and no message is
// shown.
TEST_F(LineSelectionTest, ACatalogueWithoutAreasGivesEmptyListsSilently) {
  world_.app.session.catalogue.lineList = IniDocument::Parse("");
  world_.StoreSelection(stored_selection::kAreaIndex, "1");
  selection().RestoreAtFirstShow();
  EXPECT_TRUE(state().Items(MainControl::areaList).empty());
  EXPECT_TRUE(state().Items(MainControl::lineList).empty());
  EXPECT_EQ(Area(), -1);
  EXPECT_EQ(table().RowCount(), 0u);
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(LineSelectionTest, ClickingARowSelectsItsLineAndShowsIt) {
  selection().RestoreAtFirstShow();
  controller_.SelectArea(2);
  // Sorting by name descending puts the rows in the order e-two-lower, E-TWO, E-One before any
  // clicks.
  table().SetSort(kNameColumn, SortDirection::Descending);
  table().Resort();  // e-two-lower, E-TWO, E-One

  controller_.ChooseTableLine();  // no focused row: line 0
  EXPECT_EQ(LineIndex(), 0);

  // Row 1 in that order is E-TWO; a double click selects it in the list and the link label shows
  // it in the default language.
  controller_.FocusTableRow(1);
  controller_.ChooseTableLineByDoubleClick();
  EXPECT_EQ(state().Text(MainControl::lineList), "E-TWO");
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), "当前节点：E-TWO");

  // Letter case is ignored: the first item equal to the name wins.
  world_.app.session.language = kLangEnglish;
  // A record added by hand whose name differs from e-two-lower only in letter case; it is appended
  // as row 3.
  auto stranger = std::make_shared<LineRecord>();
  stranger->name = "E-two-LOWER";
  table().Add(stranger);
  controller_.FocusTableRow(3);
  controller_.ChooseTableLine();
  EXPECT_EQ(state().Text(MainControl::lineList), "e-two-lower");
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), "Line:e-two-lower");

  // Row 2 is E-One in the descending order; the label now uses the traditional-script text.
  world_.app.session.language = kLangTraditional;
  controller_.FocusTableRow(2);
  controller_.ChooseTableLine();
  EXPECT_EQ(state().Caption(MainControl::linkLineLabel), "當前節點：E-One");

  // Choosing a line in the list does not move the table's focus.
  controller_.SelectLine(1);
  EXPECT_EQ(table().FocusedIndex(), 2u);
}

}  // namespace
}  // namespace tarvo
