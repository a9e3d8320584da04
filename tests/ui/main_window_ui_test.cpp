/*
 * Drives the main window through Qt against a MainWindowWorld with a manually advanced scheduler
 * and a loopback HTTP server, checking the layout, the line table's selection, sorting and
 * colours, where Enter goes, the English texts, the plain-text display of service strings, and the
 * game-choice dialog. The fixture serves a hot-games page whose script picks a game as soon as it
 * loads, loads a two-area catalogue, records the connect and batch-test operations in calls_ and
 * message texts in messages_, and attaches the window to its controller. Most tests call
 * ShowAndStart before looking at any widget, because start-up work fills the lists and the table.
 */
#include "ui/main_window.h"
#include "ui/page_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <thread>

#include "lines/game_selection.h"
#include "qt_test_support.h"
#include "support/loopback_server.h"
#include "support/main_window_fixture.h"
#include "ui/game_dialog.h"
#include "ui/line_table_view.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;
using Texts = std::vector<std::string>;

// Two areas: three lines under the first and one under the second; at start the first area is
// chosen and its three lines fill the table, with HK-Fast as the current line.
constexpr const char* kCatalogue =
    "[香港]\n"
    "HK-Fast={10.0.0.1},95%,1,1\n"
    "HK-Slow={10.0.0.2},90%,2,3\n"
    "HK-Down={10.0.0.3},80%,1,1\n"
    "[Europe]\n"
    "DE-1={10.1.0.1},70%,1,1\n";

// The hot-games page reports a choice as soon as it has loaded, as a link click would.
constexpr const char* kHotGamesPage =
    "<html><body><a id='g' href='#WebGameJqId=Dota#name=刀塔#area=电信#zone=二区'>刀塔</a>"
    "<script>window.onload = function () { document.getElementById('g').click(); "
    "};</script></body></html>";

class MainWindowUiTest : public ::testing::Test {
 protected:
  MainWindowUiTest() {
    testing::TestApplication();
    // The specific page is added before the catch-all pattern, which matches every path, and
    // serves a UTF-8 page because the link text is Chinese.
    server_.server().Get(R"(/sysadmin/gameapi/hottarvo199\.php)",
                         [](const httplib::Request&, httplib::Response& res) {
                           res.set_content(kHotGamesPage, "text/html; charset=utf-8");
                         });
    server_.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>page</body></html>", "text/html");
    });
    // The server is started before its address goes into the session, so the window's pages load
    // from it.
    server_.Start();
    world_.app.session.service.host = server_.HostAndPort();
    world_.app.session.service.gameRoutesOffered = true;
    world_.SetLineList(kCatalogue);
    MainOperations ops;
    // The operations only record their names, so tests can check which key or button asked to
    // connect or to run the batch test.
    ops.connect = [this] { calls_.push_back("connect"); };
    ops.batchSpeedTest = [this] { calls_.push_back("batch test"); };
    window_ = std::make_unique<MainWindow>();
    // Collects message texts in place of showing message boxes; the plain-text test clears it to
    // see a real box.
    window_->messageHook = [this](MessageIcon, const std::string& text) {
      messages_.push_back(text);
    };
    controller_ =
        std::make_unique<MainWindowController>(world_.app, *window_, world_.gameRoutes, ops);
    // The order matters: choosing Dota in the game dialog is expected to select index 2, and the
    // dialog's all-games button index 0.
    controller_->games().SetRouteSets({"全部游戏", "WoW", "Dota"});
    window_->Attach(*controller_);
  }

  // Shows the window and runs the start-up work.
  void ShowAndStart() {
    // OnCreate runs before the window is shown; advancing the fake clock by 100 ms runs the
    // start-up tasks, and processing events lets the widgets reflect the result.
    controller_->OnCreate();
    window_->show();
    world_.scheduler.Advance(100);
    QCoreApplication::processEvents();
  }

  // Gives null when the control is not of type W.
  template <typename W>
  W* Widget(MainControl control) {
    return qobject_cast<W*>(window_->widget(control));
  }
  QPoint RowCenter(int row) {
    // Centre of a row's first cell in viewport coordinates, for clicks on the table.
    return window_->lineTable()->visualRect(window_->lineTableModel()->index(row, 0)).center();
  }
  QString Cell(int row, int column) {
    return window_->lineTableModel()->index(row, column).data().toString();
  }

  MainWindowWorld world_;
  testing::LoopbackServer server_;
  std::vector<std::string> calls_, messages_;
  // window_ is declared after controller_, so it is destroyed first.
  std::unique_ptr<MainWindowController> controller_;  // outlives the window
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowUiTest, LayoutShowsTheCatalogueAndTheControlsOfTheWindow) {
  ShowAndStart();
  EXPECT_EQ(window_->clientArea()->size(), QSize(797, 533));
  EXPECT_EQ(window_->windowTitle(), QString("塔沃加速器（星耀）静态 v19.9"));

  auto* areas = Widget<QComboBox>(MainControl::areaList);
  ASSERT_EQ(areas->count(), 2);
  EXPECT_EQ(areas->itemText(0), QString("香港"));
  EXPECT_EQ(areas->currentIndex(), 0);
  EXPECT_EQ(Widget<QComboBox>(MainControl::lineList)->currentText(), QString("HK-Fast"));
  EXPECT_EQ(Widget<QLabel>(MainControl::linkLineLabel)->text(), QString("当前节点：HK-Fast"));

  LineTableView* table = window_->lineTable();
  ASSERT_EQ(window_->lineTableModel()->rowCount(), 3);
  EXPECT_EQ(Cell(1, kNameColumn), QString("HK-Slow"));
  EXPECT_EQ(Cell(1, kDelayColumn), QString("NA"));
  EXPECT_EQ(Cell(1, kOnlineRateColumn), QString("90%"));
  EXPECT_EQ(Cell(1, kModeTwoColumn), QString("不支持"));
  // Column widths in order; the header is measured against the viewport just below.
  const int widths[] = {120, 80, 70, 60, 50};  // the last: the loss column
  for (int c = 0; c < kLineColumnCount; ++c) EXPECT_EQ(table->columnWidth(c), widths[c]);
  EXPECT_EQ(table->horizontalHeader()->height(), 22);
  // Every column fits: no horizontal scrolling.
  EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
  EXPECT_EQ(table->rowHeight(0), 20);
  EXPECT_EQ(window_->lineTableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
            QString("延时(ms)"));

  EXPECT_TRUE(window_->widget(MainControl::gameTabs)->isVisible());
  EXPECT_TRUE(Widget<QRadioButton>(MainControl::pptpModeRadio)->isChecked());
  EXPECT_TRUE(Widget<QRadioButton>(MainControl::modeFourRadio)->isVisible());
  EXPECT_FALSE(Widget<QRadioButton>(MainControl::modeFourRadio)->isEnabled());
  // Shown disabled: greyed like every disabled control.
  EXPECT_EQ(Widget<QRadioButton>(MainControl::modeFourRadio)
                ->palette()
                .color(QPalette::Disabled, QPalette::ButtonText),
            QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
  EXPECT_FALSE(Widget<QPushButton>(MainControl::disconnectButton)->isEnabled());
  EXPECT_FALSE(window_->action(MainControl::helpMenu)->isVisible());
  EXPECT_TRUE(window_->action(MainControl::linesMenu)->isVisible());
  // The news page is a fixed 383×220 and the banner spans the full client width of 797.
  EXPECT_EQ(window_->widget(MainControl::newsPage)->size(), QSize(383, 220));
  EXPECT_EQ(window_->widget(MainControl::bannerPage)->width(), 797);
  EXPECT_EQ(qobject_cast<PageView*>(window_->widget(MainControl::bannerPage))->url().path(),
            QString("/tarvoclient199/maintop.htm"));
}

TEST_F(MainWindowUiTest, WithoutGameRoutesTheTabsAndTheGameLabelAreHidden) {
  world_.app.session.service.gameRoutesOffered = false;
  ShowAndStart();
  EXPECT_FALSE(window_->widget(MainControl::gameTabs)->isVisible());
  EXPECT_FALSE(window_->widget(MainControl::gameNameLabel)->isVisible());
}

TEST_F(MainWindowUiTest, ClickingARowSelectsTheLineAndEnterConnects) {
  ShowAndStart();
  QWidget* viewport = window_->lineTable()->viewport();
  // A double-click on row 2 selects HK-Down in the line list and the label but does not connect.
  testing::DoubleClick(viewport, RowCenter(2));
  EXPECT_EQ(Widget<QComboBox>(MainControl::lineList)->currentText(), QString("HK-Down"));
  EXPECT_EQ(Widget<QLabel>(MainControl::linkLineLabel)->text(), QString("当前节点：HK-Down"));
  EXPECT_EQ(controller_->table().FocusedIndex(), 2u);
  EXPECT_TRUE(calls_.empty());  // a double-click does not connect

  // The right click opens the context menu without moving the focused row, so copying takes
  // HK-Down, not HK-Fast.
  testing::Click(viewport, RowCenter(0), Qt::RightButton);  // the menu's click keeps the focus
  EXPECT_EQ(controller_->table().FocusedIndex(), 2u);
  window_->action(MainControl::copyLineNameItem)->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("HK-Down"));

  // Enter in the table connects, and Enter in the line list connects a second time.
  testing::PressKey(window_->lineTable(), Qt::Key_Return);
  EXPECT_EQ(calls_, Texts{"connect"});
  testing::PressKey(window_->widget(MainControl::lineList), Qt::Key_Return);
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(MainWindowUiTest, HeaderClicksSortAndLatencyColoursPaintTheRows) {
  ShowAndStart();
  LineTable& table = controller_->table();
  // The results are stored from another thread; they reach the model only once the scheduler runs
  // the posted work, hence RunPosted before reading the cell.
  std::thread worker([&] {
    table.StoreDelay(table.Row(0), "260");
    table.StoreDelay(table.Row(1), "35");
    table.StoreLoss(table.Row(2), "禁ping");
  });
  worker.join();
  world_.scheduler.RunPosted();
  EXPECT_EQ(Cell(0, kDelayColumn), QString("260"));

  QHeaderView* header = window_->lineTable()->horizontalHeader();
  // Presetting a descending sort on the delay column makes the header click flip it to ascending:
  // HK-Slow at 35, HK-Fast at 260, then HK-Down, which has no delay.
  table.SetSort(kDelayColumn, SortDirection::Descending);
  emit header->sectionClicked(kDelayColumn);  // flips to ascending
  EXPECT_EQ(Cell(0, kNameColumn), QString("HK-Slow"));
  EXPECT_EQ(Cell(1, kNameColumn), QString("HK-Fast"));
  EXPECT_EQ(Cell(2, kNameColumn), QString("HK-Down"));
  EXPECT_EQ(header->sortIndicatorSection(), kDelayColumn);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  // The focused first row keeps the focus colours where its latency has none of its own.
  table.SetFocused(nullptr);
  QCoreApplication::processEvents();
  QImage picture = window_->lineTable()->viewport()->grab().toImage();
  // Samples a pixel 3 px in from the top-right corner of a row's mode-two cell, where no text is
  // drawn.
  auto colourOf = [&](int row) {
    QPoint at = window_->lineTable()
                    ->visualRect(window_->lineTableModel()->index(row, kModeTwoColumn))
                    .topRight();
    return QColor(picture.pixel(at + QPoint(-3, 3)));
  };
  EXPECT_EQ(colourOf(0), QColor(170, 255, 155));  // 35 ms
  EXPECT_EQ(colourOf(1), QColor(225, 255, 140));  // 260 ms
  EXPECT_EQ(colourOf(2), QColor(170, 255, 155));  // a failure text is not a number: 0
}

TEST_F(MainWindowUiTest, EnglishTextsReachEveryKindOfControl) {
  // The language is set in the session and applied before ShowAndStart, so the start-up texts come
  // out in English.
  world_.app.session.language = kLangEnglish;
  controller_->ApplyLanguage(kLangEnglish);
  ShowAndStart();
  EXPECT_EQ(Widget<QPushButton>(MainControl::connectButton)->text(), QString("Connect"));
  EXPECT_EQ(Widget<QLabel>(MainControl::linkLineLabel)->text(), QString("Line:HK-Fast"));
  EXPECT_EQ(window_->action(MainControl::refreshLinesItem)->text(), QString("Refresh line"));
  EXPECT_EQ(window_->action(MainControl::accountMenu)->text(), QString("User Management"));
  EXPECT_EQ(qobject_cast<QTabWidget*>(window_->widget(MainControl::gameTabs))->tabText(1),
            QString("TotalApp"));
  EXPECT_EQ(window_->lineTableModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QString("Line name"));
  EXPECT_EQ(Cell(0, kModeTwoColumn), QString("yes"));
}

TEST_F(MainWindowUiTest, AreaChoiceAndSearchRefillTheTable) {
  ShowAndStart();
  auto* areas = Widget<QComboBox>(MainControl::areaList);
  // Area 1 is the second area, whose only line is DE-1.
  emit areas->activated(1);
  ASSERT_EQ(window_->lineTableModel()->rowCount(), 1);
  EXPECT_EQ(Cell(0, kNameColumn), QString("DE-1"));
  emit areas->activated(0);
  auto* search = qobject_cast<QLineEdit*>(window_->widget(MainControl::lineSearchText));
  search->setText("Slow");
  // setText does not emit textEdited, so the edit is signalled by hand; Enter then runs the
  // search, leaving one row and making it current, which also selects it in the line list.
  emit search->textEdited("Slow");
  testing::PressKey(search, Qt::Key_Return);
  ASSERT_EQ(window_->lineTableModel()->rowCount(), 1);
  EXPECT_EQ(Cell(0, kNameColumn), QString("HK-Slow"));
  EXPECT_EQ(window_->lineTable()->currentIndex().row(), 0);
  EXPECT_EQ(Widget<QComboBox>(MainControl::lineList)->currentText(), QString("HK-Slow"));
}

// Enter connects from the window itself, the line list and the line table; every other control
// that takes it keeps it (the search box searches, a button is pressed).
TEST_F(MainWindowUiTest, EnterConnectsOnlyWhereNoControlTakesIt) {
  ShowAndStart();
  window_->activateWindow();
  auto* areas = Widget<QComboBox>(MainControl::areaList);
  auto* search = qobject_cast<QLineEdit*>(window_->widget(MainControl::lineSearchText));
  struct Case {
    const char* focused;
    QWidget* control;  // null: the window itself
    int key;
    Texts calls;
    // Each case types "Slow" without searching, so one row afterwards means the key ran the search
    // and three mean it did not.
    int rowsAfter;  // 1 when the search ran
  };
  const Case cases[] = {
      {"window", nullptr, Qt::Key_Return, {"connect"}, 3},
      {"window", nullptr, Qt::Key_Enter, {"connect"}, 3},
      {"search box", search, Qt::Key_Return, {}, 1},
      {"search box", search, Qt::Key_Enter, {}, 1},
      {"search button", window_->widget(MainControl::lineSearchButton), Qt::Key_Return, {}, 1},
      {"connect button",
       window_->widget(MainControl::connectButton),
       Qt::Key_Return,
       {"connect"},
       3},
      {"speed button",
       window_->widget(MainControl::batchTestButton),
       Qt::Key_Return,
       {"batch test"},
       3},
      {"area list", areas, Qt::Key_Return, {}, 3},
      {"line list", window_->widget(MainControl::lineList), Qt::Key_Return, {"connect"}, 3},
      {"line table", window_->lineTable(), Qt::Key_Return, {"connect"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    // Each case starts from the first area's three lines, with the search text typed but not yet
    // run.
    emit areas->activated(0);
    search->setText("Slow");
    emit search->textEdited("Slow");
    ASSERT_EQ(window_->lineTableModel()->rowCount(), 3);
    calls_.clear();
    QWidget* target = c.control ? c.control : window_.get();
    target->setFocus(Qt::OtherFocusReason);
    // Asserting the focus makes sure the key is sent to the control under test; activateWindow
    // above lets setFocus take effect.
    ASSERT_EQ(window_->focusWidget(), target);
    testing::PressKey(target, c.key);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(window_->lineTableModel()->rowCount(), c.rowsAfter);
  }
}

// Whether Qt draws the label's text as it stands (no tags rendered, no entities decoded).
bool ShownAsPlainText(const QLabel* label) {
  return label->textFormat() == Qt::PlainText ||
         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

TEST_F(MainWindowUiTest, TextsFromTheServiceAreShownAsPlainText) {
  // Markup in both the area name and the line name, as the service might send it.
  world_.SetLineList("[<b>Asia</b>]\n<i>HK</i>&amp;={10.0.0.1},95%,1,1\n");
  ShowAndStart();
  auto* lineLabel = Widget<QLabel>(MainControl::linkLineLabel);
  EXPECT_EQ(lineLabel->text(), QString("当前节点：<i>HK</i>&amp;"));
  EXPECT_TRUE(ShownAsPlainText(lineLabel));
  // The login reply stands in the user label as the service sent it.
  controller_->state().SetCaption(MainControl::accountUserLabel,
                                  "用户名：demo  <b>2026-12-31</b>&amp;");
  auto* userLabel = Widget<QLabel>(MainControl::accountUserLabel);
  EXPECT_EQ(userLabel->text(), QString("用户名：demo  <b>2026-12-31</b>&amp;"));
  EXPECT_TRUE(ShownAsPlainText(userLabel));
  controller_->state().SetCaption(MainControl::gameNameValue, "<i>Dota</i>");
  EXPECT_TRUE(ShownAsPlainText(Widget<QLabel>(MainControl::gameNameValue)));

  // With the hook cleared, ShowMessage opens a real box, which the closer dismisses while
  // recording its text and text format.
  window_->messageHook = nullptr;
  testing::MessageBoxCloser closer;
  window_->ShowMessage(MessageIcon::Warning, "<b>bold</b> &lt;");
  ASSERT_EQ(closer.texts, Texts{"<b>bold</b> &lt;"});
  EXPECT_EQ(closer.formats, std::vector<Qt::TextFormat>{Qt::PlainText});
}

// The IP change walks on from the focused row: taking the keyboard focus must not invent one.
TEST_F(MainWindowUiTest, TabbingIntoTheTableFocusesNoRow) {
  ShowAndStart();
  // Clears the focused row so that any row focused later could only come from the focus-in events
  // below.
  controller_->table().SetFocused(nullptr);
  QCoreApplication::processEvents();
  LineTableView* table = window_->lineTable();
  ASSERT_FALSE(table->currentIndex().isValid());
  for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason,
                                 Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
    // Each reason is tried with a focus-in, then a focus-out that returns the table to its
    // starting state for the next reason.
    QFocusEvent focusIn(QEvent::FocusIn, reason);
    QApplication::sendEvent(table, &focusIn);
    EXPECT_FALSE(controller_->table().FocusedIndex().has_value()) << reason;
    EXPECT_FALSE(table->currentIndex().isValid()) << reason;
    QFocusEvent focusOut(QEvent::FocusOut, reason);
    QApplication::sendEvent(table, &focusOut);
  }
  // A click still focuses its row and selects its line.
  testing::Click(table->viewport(), RowCenter(1));
  EXPECT_EQ(controller_->table().FocusedIndex(), 1u);
  EXPECT_EQ(Widget<QComboBox>(MainControl::lineList)->currentText(), Cell(1, kNameColumn));
}

TEST(GameAddressTextTest, EscapesStayAndThePagesOwnDelimitersStayPlain) {
  testing::TestApplication();
  // As the browser reports a link the page wrote as "#WebGameJqId=Dota#name=刀塔#a=b c#z=%23".
  QUrl url = QUrl::fromEncoded(
      "http://h/p.php#WebGameJqId=Dota#name=%E5%88%80%E5%A1%94#a=b%20c#z=%23%3D%22");
  QString address = GameAddressText(url);
  // GameAddressText leaves every escape as the browser gave it, so ParseGameChoice can split on
  // the page's own # and = before decoding; the last field decodes to #=" only after the split.
  EXPECT_EQ(address,
            QString("http://h/p.php#WebGameJqId=Dota#name=%E5%88%80%E5%A1%94#a=b%20c#z=%23%3D%22"));
  EXPECT_EQ(ParseGameChoice(ToStdString(address)),
            (std::vector<std::string>{"Dota", "刀塔", "b c", "#=\""}));
  // A page that wrote raw blanks and quotation marks: the browser's own encoding keeps them in.
  QUrl typed(QString::fromUtf8("http://h/p.php#WebGameJqId=Dota#n=Zone 1#a=\"x y\"#z=Zone 2"));
  // Raw blanks and quotation marks are encoded by QUrl and decoded again by ParseGameChoice, so
  // the fields come back as the page wrote them.
  EXPECT_EQ(ParseGameChoice(ToStdString(GameAddressText(typed))),
            (std::vector<std::string>{"Dota", "Zone 1", "\"x y\"", "Zone 2"}));
}

TEST_F(MainWindowUiTest, TheGamePageReportsAChoiceThroughItsNavigation) {
  ShowAndStart();
  std::vector<std::string> dialogMessages;
  bool shown = false;
  // The hook runs when the dialog opens; the zero-delay timer fires once the dialog's event loop
  // runs, so it sees whether the dialog was shown.
  window_->gameDialogHook = [&](GameDialog& dialog) {
    dialog.messageHook = [&](MessageIcon, const std::string& text) {
      dialogMessages.push_back(text);
    };
    QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
    // A page that never reports lets the test fail instead of hanging.
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
  };
  // The click returns only after the dialog has closed, so the checks below see the choice the
  // page reported.
  Widget<QPushButton>(MainControl::chooseGameButton)->click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Widget<QLabel>(MainControl::gameNameValue)->text(), QString("刀塔"));
  EXPECT_EQ(Widget<QLabel>(MainControl::gameAreaValue)->text(), QString("电信"));
  EXPECT_EQ(Widget<QLabel>(MainControl::gameZoneValue)->text(), QString("二区"));
  // Index 2 is Dota in the route sets given by the fixture, matching the game id in the page's
  // link.
  EXPECT_EQ(controller_->state().ItemIndex(MainControl::routeSetList), 2);
  EXPECT_EQ(Widget<QPushButton>(MainControl::chooseGameButton)->text(), QString("更换游戏"));
  EXPECT_EQ(dialogMessages, Texts{"请您选择好游戏后，再选择一条合适的线路，最后点击启动加速"});
}

TEST_F(MainWindowUiTest, AllOtherGamesFromTheDialogsThirdTab) {
  ShowAndStart();
  window_->gameDialogHook = [&](GameDialog& dialog) {
    dialog.messageHook = [](MessageIcon, const std::string&) {};
    // Runs once the dialog is open: checks its size and the third tab's caption, then presses the
    // button that picks every other game.
    QTimer::singleShot(0, &dialog, [&dialog] {
      EXPECT_EQ(dialog.size(), QSize(526, 368));
      EXPECT_EQ(dialog.tabs()->tabText(2), QString("其它游戏"));
      dialog.allGamesButton()->click();
    });
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
  };
  Widget<QPushButton>(MainControl::chooseGameButton)->click();
  EXPECT_EQ(Widget<QLabel>(MainControl::gameNameValue)->text(), QString("其它所有游戏"));
  // Index 0 is the first route set, the one covering all games.
  EXPECT_EQ(controller_->state().ItemIndex(MainControl::routeSetList), 0);
}

}  // namespace
}  // namespace tarvo
