#include "cli/cli_line_chooser.h"

#include <gtest/gtest.h>

#include "lines/game_selection.h"

namespace tarvo {
namespace {

// Two areas; "Unicom" has an entry without a value (a name but no row) and a repeated name.
const IniDocument kLineList =
    IniDocument::Parse("[Telecom]\nT1=a\n[Unicom]\nU1=a\nU2=\nU3=a\nU1=b\n");

// The rows as the line table holds them: one per entry with a value.
std::vector<std::shared_ptr<LineRecord>> RowsOf(const std::string& area) {
  std::vector<std::shared_ptr<LineRecord>> rows;
  if (const IniSection* section = kLineList.FindSection(area))
    for (const IniEntry& entry : section->entries)
      if (!entry.value.empty()) {
        auto row = std::make_shared<LineRecord>();
        row->name = entry.key;
        rows.push_back(row);
      }
  return rows;
}

CliLineRequest Wanted(std::string area, std::string line, int mode = 0, bool allTraffic = false,
                      std::string routeSet = "") {
  return CliLineRequest{std::move(area), std::move(line), mode, allTraffic, std::move(routeSet)};
}

const CliChoiceStart kStart{TunnelProtocol::Pptp, {"全部游戏", "dnf", "LoL"}, 2, kTotalAppTab};

std::string Refusal(const CliLineRequest& wanted) {
  try {
    CliLineChooser chooser(kLineList, RowsOf, wanted, kStart);
  } catch (const CliChoiceError& refusal) {
    return refusal.message;
  }
  return "";
}

TEST(CliLineChooserTest, AValueTheCatalogueLacksIsRefusedNamingIt) {
  struct Case {
    CliLineRequest wanted;
    std::string refusal;
  };
  const Case cases[] = {
      {Wanted("telecom", "T1"), "no area \"telecom\"; the areas are: \"Telecom\" \"Unicom\""},
      {Wanted("Telecom", "U1"), "no line \"U1\" in area \"Telecom\""},
      {Wanted("Unicom", "u1"), "no line \"u1\" in area \"Unicom\""},
      // The area is checked before the line, the line before the route set.
      {Wanted("Nowhere", "x", 0, false, "nothing"),
       "no area \"Nowhere\"; the areas are: \"Telecom\" \"Unicom\""},
      {Wanted("Unicom", "U1", 0, false, "wow"),
       "no route set \"wow\"; the route sets are: \"全部游戏\" \"dnf\" \"LoL\""},
      // A name from outside reaches the terminal without its control characters.
      {Wanted("Tele\x1b[2Jcom", "T1"),
       "no area \"Tele[2Jcom\"; the areas are: \"Telecom\" \"Unicom\""},
      {Wanted("Unicom", "U2"), ""},  // an entry without a value is still a line of the area
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.wanted), c.refusal) << c.wanted.area;
}

TEST(CliLineChooserTest, TheRequestCarriesTheModeAndRoutesNamedElseTheStartsChoice) {
  struct Case {
    CliLineRequest wanted;
    TunnelProtocol protocol;
    RouteMode routeMode;
    std::string routeSet;
    int routeSetIndex;
    int tab;
  };
  const Case cases[] = {
      {Wanted("Unicom", "U3"), TunnelProtocol::Pptp, RouteMode::AllTraffic, "LoL", 2, kTotalAppTab},
      {Wanted("Unicom", "U3", 2), TunnelProtocol::L2tp, RouteMode::AllTraffic, "LoL", 2,
       kTotalAppTab},
      {Wanted("Unicom", "U3", 1, false, "DNF"), TunnelProtocol::Pptp, RouteMode::PerGame, "dnf", 1,
       kGameSpeedTab},
      // The first set is every game: all traffic.
      {Wanted("Unicom", "U3", 0, false, "全部游戏"), TunnelProtocol::Pptp, RouteMode::AllTraffic,
       "全部游戏", 0, kGameSpeedTab},
      {Wanted("Unicom", "U3", 0, true), TunnelProtocol::Pptp, RouteMode::AllTraffic, "LoL", 2,
       kTotalAppTab},
  };
  for (const Case& c : cases) {
    CliLineChooser chooser(kLineList, RowsOf, c.wanted, kStart);
    ConnectRequest request = chooser.ChosenLine();
    EXPECT_EQ(request.area, "Unicom");
    EXPECT_EQ(request.line, "U3");
    EXPECT_EQ(request.protocol, c.protocol) << c.wanted.routeSet;
    EXPECT_EQ(request.routeMode, c.routeMode) << c.wanted.routeSet;
    EXPECT_EQ(request.routeSet, c.routeSet);
    EXPECT_EQ(chooser.RouteSetPosition(), c.routeSetIndex);
    EXPECT_EQ(chooser.Tab(), c.tab);
  }
  // Started on the game tab with no set: no route step runs.
  CliChoiceStart noSet{TunnelProtocol::L2tp, {"全部游戏"}, -1, kGameSpeedTab};
  ConnectRequest request =
      CliLineChooser(kLineList, RowsOf, Wanted("Telecom", "T1"), noSet).ChosenLine();
  EXPECT_EQ(request.routeMode, RouteMode::None);
  EXPECT_EQ(request.protocol, TunnelProtocol::L2tp);
  EXPECT_EQ(request.routeSet, "");
}

TEST(CliLineChooserTest, TheIpChangeStepsThroughTheAreasRowsAndTheStoredLineFollows) {
  CliLineChooser chooser(kLineList, RowsOf, Wanted("Unicom", "U3"), kStart);
  EXPECT_EQ(chooser.AreaIndex(), 1);
  EXPECT_EQ(chooser.LineIndex(), 2);
  std::shared_ptr<LineRecord> start = chooser.FocusLineTable().lock();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->name, "U3");
  EXPECT_EQ(chooser.ChosenLine().tableRow.lock(), start);

  // U3, then the second U1 (its rows: U1, U3, U1), then after the last the first.
  std::shared_ptr<LineRecord> next = chooser.ChooseRowAfter(start.get());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->name, "U1");
  EXPECT_EQ(chooser.ChosenLine().line, "U1");
  EXPECT_EQ(chooser.ChosenLine().tableRow.lock(), next);
  EXPECT_EQ(chooser.LineIndex(), 0);  // the first entry of that name, as the line list selects
  std::shared_ptr<LineRecord> first = chooser.ChooseRowAfter(next.get());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "U1");
  EXPECT_NE(first, next);
  EXPECT_EQ(chooser.ChooseRowAfter(first.get())->name, "U3");

  // One row: the same line is dialled again; no row of that name: none is in focus.
  CliLineChooser alone(kLineList, RowsOf, Wanted("Telecom", "T1"), kStart);
  EXPECT_EQ(alone.ChooseRowAfter(alone.FocusLineTable().lock().get()), nullptr);
  EXPECT_EQ(alone.ChosenLine().line, "T1");
  CliLineChooser valueless(kLineList, RowsOf, Wanted("Unicom", "U2"), kStart);
  EXPECT_TRUE(valueless.FocusLineTable().expired());
}

}  // namespace
}  // namespace tarvo
