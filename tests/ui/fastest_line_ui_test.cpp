// The loss column and "连接最快线路" as a user meets them on the demo: the batch test fills the
// loss beside the latency, and the menu entry pings the area and brings up its fastest line.
// Drives the real Qt windows over the demo's simulated machine, in real time. With
// TARVO_SCREENSHOT_DIR set (scripts/screenshots), the window is pictured at each stage.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <regex>

#include "demo_fixture.h"
#include "lines/fastest_line.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"
#include "ui/line_table_view.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

constexpr int kPassMs = 20000;
constexpr int kLinkUpMs = 20000;

struct Stage {
  int languageEntry;
  const char* suffix;     // of the pictures' names
  const char* lossTitle;  // caption of the loss column
  const char* connected;  // status label once the link is up
  const char* menuText;   // the menu entries
  const char* linePrefix;
};

constexpr Stage kSimplified{kEntrySimplified, "simplified",   "丢包率",
                            "连接成功",       "连接最快线路", "连接线路："};
constexpr Stage kEnglish{
    kEntryEnglish, "english", "Loss", "Connected", "Connect to the fastest line", "Line:"};

class FastestLineUiTest : public testing::DemoFixture {
 protected:
  FastestLineUiTest() {
    const char* chosen = std::getenv("TARVO_SCREENSHOT_DIR");
    pictures_ = chosen && *chosen ? std::filesystem::path(chosen) : scratch_.path();
  }

  QString Text(MainControl control) {
    if (auto* label = qobject_cast<QLabel*>(window().widget(control))) return label->text();
    return {};
  }
  void Picture(const std::string& name) {
    testing::WaitFor([] { return false; }, 300);  // let the window paint
    QPixmap picture = window().screen()->grabWindow(window().winId());
    if (picture.isNull() || picture.width() < window().width()) picture = window().grab();
    ASSERT_FALSE(picture.isNull());
    std::filesystem::path out = pictures_ / name;
    ASSERT_TRUE(picture.save(ToQString(out.string()))) << out;
  }
  QString Cell(int row, int column) {
    return window().lineTableModel()->index(row, column).data().toString();
  }

  void RunThePath(const Stage& stage);

  testing::TempDir scratch_;
  std::filesystem::path pictures_;
};

void FastestLineUiTest::RunThePath(const Stage& stage) {
  ASSERT_TRUE(LogIn(stage.languageEntry));
  ShowMainWindow();
  LineTableView* table = window().lineTable();
  QHeaderView* header = table->horizontalHeader();
  // The loss column stands beside the latency.
  EXPECT_EQ(window()
                .lineTableModel()
                ->headerData(kLossColumn, Qt::Horizontal, Qt::DisplayRole)
                .toString(),
            QString(stage.lossTitle));
  EXPECT_EQ(header->visualIndex(kLossColumn), header->visualIndex(kDelayColumn) + 1);
  EXPECT_EQ(Cell(0, kLossColumn), QString("NA"));
  // Both menus hold the entry.
  EXPECT_EQ(window().action(MainControl::connectFastestLineItem)->text(), QString(stage.menuText));
  EXPECT_EQ(window().action(MainControl::trayConnectFastestLineItem)->text(),
            QString(stage.menuText));

  // One batch pass: every row gets a loss.
  MainWindowController& main = client_->core().main();
  auto* batchButton = qobject_cast<QPushButton*>(window().widget(MainControl::batchTestButton));
  batchButton->click();
  const int rows = window().lineTableModel()->rowCount();
  ASSERT_TRUE(testing::WaitFor(
      [&] {
        for (int row = 0; row < rows; ++row)
          if (Cell(row, kLossColumn) == "NA") return false;
        return true;
      },
      kPassMs));
  batchButton->click();  // pause
  for (int row = 0; row < rows; ++row)
    EXPECT_TRUE(std::regex_match(ToStdString(Cell(row, kLossColumn)), std::regex("[0-9]+%")));
  Picture(std::string("main-loss-") + stage.suffix + ".png");

  // The menu entry: fresh results, so the choice is made at once, and the link comes up.
  window().action(MainControl::connectFastestLineItem)->trigger();
  const FastestLineChoice& choice = client_->core().latency().fastest().LastChoice();
  ASSERT_EQ(choice.outcome, FastestLineOutcome::Picked) << messages_.size();
  ASSERT_TRUE(testing::WaitFor(
      [&] { return Text(MainControl::linkStatusLabel) == QString(stage.connected); }, kLinkUpMs))
      << ToStdString(Text(MainControl::linkStatusLabel));
  EXPECT_EQ(Text(MainControl::linkLineLabel), QString(stage.linePrefix) + ToQString(choice.line));
  ASSERT_TRUE(main.table().Focused());
  EXPECT_EQ(main.table().Focused()->name, choice.line);
  EXPECT_TRUE(messages_.empty());
  Picture(std::string("main-fastest-line-") + stage.suffix + ".png");
}

TEST_F(FastestLineUiTest, LossColumnAndTheFastestLineInSimplifiedChinese) {
  RunThePath(kSimplified);
}

TEST_F(FastestLineUiTest, LossColumnAndTheFastestLineInEnglish) {
  RunThePath(kEnglish);
}

}  // namespace
}  // namespace tarvo
