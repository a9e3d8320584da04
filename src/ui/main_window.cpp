/*
 * Lays out the main window's client area at fixed pixel rectangles, files each widget under its
 * MainControl in widgets_ and each menu entry in actions_, and draws them from the controller's
 * state. The constructor builds the layout, the menus and then the tray, which takes the tray
 * menu; Attach then binds a MainWindowController, installs the line table model, wires signals to
 * controller handlers, listens to state and table changes, draws every control once and fixes the
 * window's size. Draw and ShowFocusedRow set drawing_ while they change widgets, so the tab and
 * row signals they cause are not passed back to the controller. Detach stops both listeners and
 * drops the model, and also runs on destruction. All pages are drawn by one PagesProcess that ends
 * when the program hides the window and starts again on show, with freed heap returned to the
 * system afterwards on glibc.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "ui/game_dialog.h"
#include "ui/line_table_view.h"
#include "ui/page_view.h"
#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

namespace {

// Layout of the client area (797 x 533), in pixels.
constexpr QRect kBannerRect{0, 0, 797, 75};
constexpr QRect kTabsRect{5, 80, 388, 102};
// The group starts 2 pixels below the tabs, which end at 80 + 102 = 182.
constexpr QRect kSelectionGroupRect{5, 184, 388, 78};
// Rows inside the selection group.
constexpr QRect kListsRowRect{6, 4, 376, 22};
constexpr QRect kModesRowRect{6, 28, 376, 22};
constexpr QRect kTestsRowRect{6, 51, 376, 25};
constexpr int kRowSpacing = 6;
constexpr int kAreaStretch = 4;  // the area list takes 4 parts of the row's spare width
constexpr int kLineStretch = 5;  // the line list 5
// Starts 4 pixels below the selection group, which ends at 184 + 78 = 262.
constexpr QRect kNewsRect{5, 266, 383, 220};
constexpr QRect kConnectRect{404, 82, 120, 32};
constexpr QRect kDisconnectRect{532, 82, 120, 32};
constexpr QRect kSearchTextRect{404, 121, 270, 24};
constexpr QRect kSearchButtonRect{680, 121, 80, 24};
// Ends at 152 + 334 = 486, leaving 4 pixels above the panel; the panel ends at 490 + 43 = 533, the
// client height.
constexpr QRect kTableRect{404, 152, 388, 334};
constexpr QRect kPanelRect{0, 490, 797, 43};
// Each tab is set 4 pixels smaller in the style sheet, 146 by 26.
constexpr int kTabWidth = 150;
constexpr int kTabHeight = 30;
// Fill colour of both tab sheets.
constexpr QColor kTabBackground{237, 232, 200};
constexpr int kFontPixelSize = 12;
constexpr int kTabPictureSize = 14;

// Families are tried in order and the first installed one is used; a pixel size, unlike a point
// size, keeps text the same in pixels on any screen, so it fits the fixed rectangles.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans CJK"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(kFontPixelSize);
  return font;
}

// Drawn at run time, so no image file is needed: a 28-pixel rounded square with a 2-pixel margin
// and a letter centred on it.
QIcon ApplicationIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(30, 110, 200));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(2, 2, 28, 28, 6, 6);
  painter.setPen(Qt::white);
  QFont font;
  font.setPixelSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
  return QIcon(pixmap);
}

// Picture 0 marks the active tab, picture 1 the others.
QIcon TabPicture(int picture) {
  QPixmap pixmap(kTabPictureSize, kTabPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(picture == 0 ? QColor(40, 170, 70) : QColor(160, 160, 160));
  // The circle keeps a 1-pixel margin: at 14 pixels it is 12 across.
  painter.drawEllipse(1, 1, kTabPictureSize - 2, kTabPictureSize - 2);
  return QIcon(pixmap);
}

// Menu captions are plain text: an "&" is shown, not taken as a shortcut mark.
QString MenuText(const std::string& text) {
  // "A&B" becomes "A&&B", which the menu shows as "A&B".
  return ToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Both the main Return key and the keypad Enter count.
bool IsEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The key code the controller's key handlers are given for Enter.
constexpr char kEnterKey = 13;

// Once the window's hide has been drawn, the heap it no longer uses goes back to the system.
constexpr int kReturnHeapDelayMs = 2000;

// malloc_trim(0) hands free heap memory back to the system; on other C libraries this does
// nothing.
void ReturnFreeHeap() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

// No maximise button is requested.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setFont(WindowFont());
  setWindowIcon(ApplicationIcon());
  BuildLayout();
  BuildMenus();
  BuildTray();
}

MainWindow::~MainWindow() {
  // Runs in the destructor body, before the children are deleted, so no listener calls into a
  // window being torn down.
  Detach();
}

void MainWindow::Detach() {
  // Does nothing when no controller is attached, so calling it twice or before Attach is harmless.
  if (!controller_) return;
  // Nothing of the window's teardown reaches the controller or its table.
  controller_->state().Listen(nullptr);
  controller_->table().Listen(nullptr);
  controller_ = nullptr;
  // The model stays a child of the window; only the view stops using it.
  lineTable_->setModel(nullptr);
}

void MainWindow::BuildLayout() {
  auto* client = new QWidget(this);
  // The client size comes from the controller, and the rectangles below assume 797 by 533.
  client->setFixedSize(MainWindowController::kClientWidth, MainWindowController::kClientHeight);
  setCentralWidget(client);

  // Must exist before the first BuildPage, since every PageView takes it.
  pagesProcess_ = new PagesProcess(this);
  BuildPage(MainControl::bannerPage, client, kBannerRect);

  gameTabs_ = new QTabWidget(client);
  gameTabs_->setGeometry(kTabsRect);
  gameTabs_->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; height: %2px; }")
                               .arg(kTabWidth - 4)
                               .arg(kTabHeight - 4));
  gameTabs_->setIconSize(QSize(kTabPictureSize, kTabPictureSize));
  // autoFillBackground is needed for the palette's Window colour to be painted on the sheet.
  auto makeSheet = [] {
    auto* sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, kTabBackground);
    sheet->setPalette(palette);
    return sheet;
  };
  QWidget* gameSpeedSheet = makeSheet();
  QWidget* appsSheet = makeSheet();
  BuildGamePage(gameSpeedSheet);
  // The page fills the tab sheet below the tabs: 388 - 6 = 382 wide and 102 - 30 - 6 = 66 high.
  BuildPage(MainControl::appPage, appsSheet,
            QRect(0, 0, kTabsRect.width() - 6, kTabsRect.height() - kTabHeight - 6));
  gameTabs_->addTab(gameSpeedSheet, QString());
  gameTabs_->addTab(appsSheet, QString());
  widgets_[MainControl::gameTabs] = gameTabs_;

  BuildSelectionGroup(client);

  BuildPage(MainControl::newsPage, client, kNewsRect);

  auto addButton = [&](MainControl control, const QRect& rect) {
    auto* button = new QPushButton(client);
    button->setGeometry(rect);
    widgets_[control] = button;
    return button;
  };
  addButton(MainControl::connectButton, kConnectRect);
  addButton(MainControl::disconnectButton, kDisconnectRect);
  lineSearchText_ = new QLineEdit(client);
  lineSearchText_->setGeometry(kSearchTextRect);
  widgets_[MainControl::lineSearchText] = lineSearchText_;
  addButton(MainControl::lineSearchButton, kSearchButtonRect);

  lineTable_ = new LineTableView(client);
  lineTable_->setGeometry(kTableRect);
  widgets_[MainControl::lineTable] = lineTable_;

  auto* panel = new QFrame(client);
  panel->setGeometry(kPanelRect);
  panel->setFrameShape(QFrame::StyledPanel);
  struct PanelLabel {
    MainControl control;
    QRect rect;
    Qt::Alignment align;
  };
  // Two rows of labels, at y 3 and 22, each 18 high inside the 43-pixel panel.
  const PanelLabel labels[] = {
      {MainControl::linkStatusLabel, {8, 3, 200, 18}, Qt::AlignLeft},
      {MainControl::linkProtocolLabel, {212, 3, 150, 18}, Qt::AlignLeft},
      {MainControl::linkLineLabel, {366, 3, 420, 18}, Qt::AlignLeft},
      {MainControl::linkAddressLabel, {8, 22, 250, 18}, Qt::AlignLeft},
      {MainControl::linkTrafficLabel, {262, 22, 250, 18}, Qt::AlignRight},
      {MainControl::accountUserLabel, {516, 22, 272, 18}, Qt::AlignRight},
  };
  for (const PanelLabel& label : labels) {
    auto* widget = new QLabel(panel);
    widget->setGeometry(label.rect);
    widget->setAlignment(label.align | Qt::AlignVCenter);
    widgets_[label.control] = widget;
  }
}

void MainWindow::BuildPage(MainControl control, QWidget* parent, const QRect& rect) {
  auto* view = new PageView(*pagesProcess_, parent);
  view->setGeometry(rect);
  widgets_[control] = view;
}

// The pages program ends with its renderer processes; each page keeps what it showed.
void MainWindow::ReleasePages() {
  // Repeated hides release only once.
  if (pagesReleased_) return;
  pagesProcess_->End();
  pagesReleased_ = true;
  QTimer::singleShot(kReturnHeapDelayMs, this, [this] {
    // If RestorePages ran within the 2000 ms the flag is false again and the heap is not trimmed
    // while the pages run.
    if (pagesReleased_) ReturnFreeHeap();
  });
}

// Each page shows what it showed when released, unless the controller has given it another
// address since.
void MainWindow::RestorePages() {
  // Starts the pages only if they were released, so the show of a window never hidden does not
  // start them twice.
  if (!pagesReleased_) return;
  pagesReleased_ = false;
  pagesProcess_->Start();
}

void MainWindow::BuildGamePage(QWidget* page) {
  const std::pair<MainControl, MainControl> rows[] = {
      {MainControl::gameNameLabel, MainControl::gameNameValue},
      {MainControl::gameAreaLabel, MainControl::gameAreaValue},
      {MainControl::gameZoneLabel, MainControl::gameZoneValue}};
  // Rows sit at y 6, 27 and 48; a label is 80 wide from x 8 and its value 194 wide from x 90,
  // ending at 284, 4 pixels left of the button.
  int y = 6;
  for (const auto& [caption, info] : rows) {
    auto* label = new QLabel(page);
    label->setGeometry(8, y, 80, 18);
    auto* value = new QLabel(page);
    value->setGeometry(90, y, 194, 18);
    widgets_[caption] = label;
    widgets_[info] = value;
    y += 21;
  }
  auto* chooseGameButton = new QPushButton(page);
  chooseGameButton->setGeometry(288, 16, 88, 28);
  widgets_[MainControl::chooseGameButton] = chooseGameButton;
}

void MainWindow::BuildSelectionGroup(QWidget* parent) {
  auto* group = new QGroupBox(parent);
  group->setGeometry(kSelectionGroupRect);
  // Widgets are made without a parent and get the row as parent when added to its layout.
  auto add = [&](auto* widget, MainControl control) {
    widgets_[control] = widget;
    return widget;
  };
  // Three rows, each taking the widths its texts need in the interface language: area and line,
  // the modes, the latency tests.
  auto addRow = [&](const QRect& rect) {
    // Zero margins make each row use its whole rectangle.
    auto* row = new QWidget(group);
    row->setGeometry(rect);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    return layout;
  };
  QHBoxLayout* lists = addRow(kListsRowRect);
  lists->addWidget(add(new QLabel, MainControl::areaListLabel));
  areaList_ = add(new QComboBox, MainControl::areaList);
  // The 4:5 stretches split spare width: 90 spare pixels give the area list 40 and the line list
  // 50.
  lists->addWidget(areaList_, kAreaStretch);
  lists->addWidget(add(new QLabel, MainControl::lineListLabel));
  lineList_ = add(new QComboBox, MainControl::lineList);
  lists->addWidget(lineList_, kLineStretch);

  QHBoxLayout* modes = addRow(kModesRowRect);
  modes->addWidget(add(new QLabel, MainControl::modeLabel));
  for (MainControl mode : {MainControl::pptpModeRadio, MainControl::l2tpModeRadio,
                           MainControl::modeThreeRadio, MainControl::modeFourRadio})
    modes->addWidget(add(new QRadioButton, mode));
  modes->addStretch();

  QHBoxLayout* tests = addRow(kTestsRowRect);
  tests->addStretch();
  tests->addWidget(add(new QPushButton, MainControl::batchTestButton));
  tests->addWidget(add(new QPushButton, MainControl::singleTestButton));
  // Enter on the line list is taken by eventFilter before the combo box sees it.
  lineList_->installEventFilter(this);
}

QAction* MainWindow::AddAction(QMenu* menu, MainControl control,
                               void (MainWindowController::*handler)()) {
  // A null menu puts the action straight on the menu bar.
  QAction* action = menu ? menu->addAction(QString()) : menuBar()->addAction(QString());
  actions_[control] = action;
  connect(action, &QAction::triggered, this, [this, handler] {
    // Handlers run only while a controller is attached, so menu use before Attach or after Detach
    // does nothing.
    if (controller_) (controller_->*handler)();
  });
  return action;
}

// Every caption starts empty; Draw sets text, visibility and enabled state from the controller's
// state.
void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* accountMenu = bar->addMenu(QString());
  actions_[MainControl::accountMenu] = accountMenu->menuAction();
  AddAction(accountMenu, MainControl::registerItem, &MainWindowController::OpenRegistration);
  AddAction(accountMenu, MainControl::topUpItem, &MainWindowController::OpenTopUp);
  AddAction(accountMenu, MainControl::passwordItem, &MainWindowController::OpenPasswordChange);
  actions_[MainControl::loginQueryItem] = accountMenu->addAction(QString());  // no action

  QMenu* helpMenu = bar->addMenu(QString());
  actions_[MainControl::helpMenu] = helpMenu->menuAction();
  AddAction(helpMenu, MainControl::tutorialItem, &MainWindowController::OpenTutorial);
  AddAction(helpMenu, MainControl::faqItem, &MainWindowController::OpenFaq);
  AddAction(helpMenu, MainControl::noticeItem, &MainWindowController::OpenNotice);
  AddAction(helpMenu, MainControl::newsItem, &MainWindowController::OpenNews);

  AddAction(nullptr, MainControl::aboutItem, &MainWindowController::ShowAbout);

  QMenu* linesMenu = bar->addMenu(QString());
  actions_[MainControl::linesMenu] = linesMenu->menuAction();
  AddAction(linesMenu, MainControl::refreshLinesItem, &MainWindowController::RefreshLines);
  actions_[MainControl::forceL2tpItem] = linesMenu->addAction(QString());  // no action

  AddAction(nullptr, MainControl::settingsItem, &MainWindowController::OpenSettings);
  AddAction(nullptr, MainControl::changeIpItem, &MainWindowController::ChangeIp);
  AddAction(nullptr, MainControl::connectFastestLineItem,
            &MainWindowController::ConnectFastestLine);

  // Popped up by a right click on the line table.
  linemenu_ = new QMenu(this);
  AddAction(linemenu_, MainControl::lineTestItem, &MainWindowController::TestLineFromMenu);
  AddAction(linemenu_, MainControl::lineConnectItem, &MainWindowController::ConnectFromLineMenu);
  AddAction(linemenu_, MainControl::copyLineNameItem, &MainWindowController::CopyLineName);

  // The tray icon's context menu; BuildTray uses it, so BuildMenus must run first.
  taskmenu1_ = new QMenu(this);
  AddAction(taskmenu1_, MainControl::trayShowItem, &MainWindowController::ShowFromTray);
  AddAction(taskmenu1_, MainControl::trayConnectFastestLineItem,
            &MainWindowController::ConnectFastestLine);
  AddAction(taskmenu1_, MainControl::trayExitItem, &MainWindowController::ExitFromTray);
  AddAction(taskmenu1_, MainControl::trayConnectItem, &MainWindowController::ConnectFromTray);
  AddAction(taskmenu1_, MainControl::trayDisconnectItem, &MainWindowController::DisconnectFromTray);
  AddAction(taskmenu1_, MainControl::traySettingsItem, &MainWindowController::OpenSettingsFromTray);
  AddAction(taskmenu1_, MainControl::trayAboutItem, &MainWindowController::ShowAboutFromTray);
}

void MainWindow::BuildTray() {
  tray_ = new QSystemTrayIcon(ApplicationIcon(), this);
  tray_->setContextMenu(taskmenu1_);
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click on the icon restores; other activations leave it to the context
            // menu.
            if (reason == QSystemTrayIcon::Trigger && controller_)
              controller_->RestoreFromTrayIcon();
          });
}

void MainWindow::Attach(MainWindowController& controller) {
  controller_ = &controller;
  // The model must be set before Connect, because the view's selection model, which Connect uses,
  // is created by setModel.
  model_ = new LineTableModel(controller.table(), controller.state(), this);
  lineTable_->setModel(model_);
  for (int column = 0; column < kLineColumnCount; ++column)
    lineTable_->setColumnWidth(column, kLineColumnWidths[column]);
  // Shows the table's current sort on the header from the start.
  lineTable_->ShowSort(controller.table().SortColumn(), controller.table().Direction());
  Connect();
  // Listeners are installed after the signals are wired, so every redraw can reach a connected
  // widget.
  controller.state().Listen([this](MainControl control) { Draw(control); });
  controller.table().Listen(
      [this](LineTable::Change change, std::size_t row) { TableChanged(change, row); });
  // Everything is drawn before adjustSize, so the size fitted and then fixed takes the drawn texts
  // into account.
  DrawAll();
  adjustSize();
  setFixedSize(size());
  // Centres the window on its screen's available area.
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

void MainWindow::Connect() {
  MainWindowController& c = *controller_;
  auto button = [&](MainControl control, void (MainWindowController::*handler)()) {
    // The controls passed here are created as push or radio buttons, so the cast holds.
    connect(static_cast<QAbstractButton*>(widgets_.at(control)), &QAbstractButton::clicked, this,
            [this, handler] { (controller_->*handler)(); });
  };
  button(MainControl::connectButton, &MainWindowController::ConnectChosenLine);
  button(MainControl::disconnectButton, &MainWindowController::DisconnectLink);
  button(MainControl::batchTestButton, &MainWindowController::ToggleBatchTest);
  button(MainControl::singleTestButton, &MainWindowController::TestChosenLine);
  button(MainControl::pptpModeRadio, &MainWindowController::ChoosePptp);
  button(MainControl::l2tpModeRadio, &MainWindowController::ChooseL2tp);
  button(MainControl::chooseGameButton, &MainWindowController::ChooseGame);
  button(MainControl::lineSearchButton, &MainWindowController::SearchLines);

  connect(areaList_, &QComboBox::activated, this, [&c](int index) { c.SelectArea(index); });
  connect(lineList_, &QComboBox::activated, this, [&c](int index) { c.SelectLine(index); });
  connect(lineSearchText_, &QLineEdit::textEdited, this,
          [&c](const QString& text) { c.EditLineSearch(text.toStdString()); });
  connect(lineSearchText_, &QLineEdit::returnPressed, this,
          [&c] { c.LineSearchKeyPress(kEnterKey); });
  // DrawTabs calls setCurrentIndex, which emits currentChanged; drawing_ stops that from reaching
  // the controller as a user switch.
  connect(gameTabs_, &QTabWidget::currentChanged, this, [this, &c](int tab) {
    if (!drawing_) c.SwitchGameTab(tab);
  });

  connect(lineTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [&c](int column) { c.SortTable(column); });
  connect(lineTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, &c](const QModelIndex& current, const QModelIndex&) {
            // Changes made by ShowFocusedRow are not sent back; an invalid current index means no
            // row has the focus.
            if (drawing_) return;
            c.FocusTableRow(current.isValid() ? std::optional<std::size_t>(current.row())
                                              : std::nullopt);
          });
  connect(lineTable_, &LineTableView::rowClicked, this, [&c] { c.ChooseTableLine(); });
  connect(lineTable_, &LineTableView::rowDoubleClicked, this,
          [&c] { c.ChooseTableLineByDoubleClick(); });
  connect(lineTable_, &LineTableView::enterPressed, this, [&c] { c.TableKeyPress(kEnterKey); });
  // For a scroll area the requested position is in viewport coordinates, so it is mapped from the
  // viewport.
  lineTable_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lineTable_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { linemenu_->popup(lineTable_->viewport()->mapToGlobal(at)); });
}

void MainWindow::DrawAll() {
  // Draws each control number from 0 up to kCount - 1.
  for (int c = 0; c < static_cast<int>(MainControl::kCount); ++c) Draw(static_cast<MainControl>(c));
}

void MainWindow::DrawTabs() {
  const auto& s = controller_->state();
  gameTabs_->setTabText(0, ToQString(s.Caption(MainControl::gameSpeedTab)));
  gameTabs_->setTabText(1, ToQString(s.Caption(MainControl::appsTab)));
  int active = s.ItemIndex(MainControl::gameTabs);
  // A negative item index, meaning none, shows the first tab.
  gameTabs_->setCurrentIndex(active < 0 ? 0 : active);
  for (int tab = 0; tab < gameTabs_->count(); ++tab)
    gameTabs_->setTabIcon(tab, TabPicture(tab == gameTabs_->currentIndex() ? 0 : 1));
  gameTabs_->setVisible(s.Visible(MainControl::gameTabs));
}

void MainWindow::Draw(MainControl control) {
  if (!controller_) return;
  drawing_ = true;
  const ControlState& s = controller_->state().Get(control);
  // Tabs and table columns are drawn specially; any other control is looked up first among the
  // menu actions, then among the widgets, and one found in neither is skipped.
  switch (control) {
    case MainControl::window:
      setWindowTitle(ToQString(s.caption));
      break;
    case MainControl::trayIcon:
      tray_->setToolTip(ToQString(s.caption));
      // Shown only when the state enables it and the desktop has a system tray.
      tray_->setVisible(s.enabled && QSystemTrayIcon::isSystemTrayAvailable());
      break;
    case MainControl::gameTabs:
    case MainControl::gameSpeedTab:
    case MainControl::appsTab:
      DrawTabs();
      break;
    case MainControl::lineNameColumn:
    case MainControl::delayColumn:
    case MainControl::onlineRateColumn:
    case MainControl::modeTwoColumn:
    case MainControl::lossColumn:
      if (model_) model_->CaptionsChanged();
      break;
    default:
      if (auto a = actions_.find(control); a != actions_.end()) {
        a->second->setText(MenuText(s.caption));
        a->second->setVisible(s.visible);
        a->second->setEnabled(s.enabled);
      } else if (auto w = widgets_.find(control); w != widgets_.end()) {
        DrawControl(w->second, s);
      }
      break;
  }
  drawing_ = false;
}

void MainWindow::TableChanged(LineTable::Change change, std::size_t row) {
  model_->TableChanged(change, row);
  // The header's sort glyph follows a reorder.
  if (change == LineTable::Change::Reordered)
    lineTable_->ShowSort(controller_->table().SortColumn(), controller_->table().Direction());
  // Any change except new values can move the focused row, so the selection is matched again.
  if (change != LineTable::Change::Values) ShowFocusedRow();
}

void MainWindow::ShowFocusedRow() {
  drawing_ = true;
  std::optional<std::size_t> focused = controller_->table().FocusedIndex();
  QItemSelectionModel* selection = lineTable_->selectionModel();
  if (focused) {
    QModelIndex index = model_->index(static_cast<int>(*focused), 0);
    // The selection changes only when the current row or its selection differ: with row 3 focused,
    // current and selected, nothing is emitted.
    if (selection->currentIndex().row() != index.row() || !selection->isRowSelected(index.row()))
      selection->setCurrentIndex(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else if (selection->currentIndex().isValid() || selection->hasSelection()) {
    selection->clear();
  }
  drawing_ = false;
}

QWidget* MainWindow::widget(MainControl control) const {
  auto found = widgets_.find(control);
  // Returns null for a control with no widget.
  return found == widgets_.end() ? nullptr : found->second;
}

QAction* MainWindow::action(MainControl control) const {
  auto found = actions_.find(control);
  return found == actions_.end() ? nullptr : found->second;
}

// --- MainView ----------------------------------------------------------------------------------

void MainWindow::ShowMessage(MessageIcon icon, const std::string& text) {
  // A set hook replaces the message box completely.
  if (messageHook) {
    messageHook(icon, text);
    return;
  }
  ShowMessageBox(this, windowTitle(), icon, text);
}

bool MainWindow::AskYesNo(const std::string& text) {
  if (questionHook) return questionHook(text);
  return AskYesNoBox(this, windowTitle(), text);
}

void MainWindow::SetFocus(int control) {
  if (QWidget* w = widget(static_cast<MainControl>(control))) w->setFocus();
}

void MainWindow::Repaint() {
  // Handles pending events, paints included, so the window redraws during a long controller step.
  QCoreApplication::processEvents();
}

void MainWindow::Close() {
  close();
}

void MainWindow::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) {
  tray_->showMessage(ToQString(title), ToQString(text), QSystemTrayIcon::Information, timeoutMs);
}

void MainWindow::MinimizeToTray() {
  // changeEvent hides the minimised window when the tray icon is visible.
  showMinimized();
}

void MainWindow::RestoreFromTray() {
  // show alone would leave a minimised window minimised; clearing the flag, raising and activating
  // bring it to the front.
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void MainWindow::CopyToClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
}

void MainWindow::RunGameDialog(GameDialogController& controller) {
  GameDialog dialog(controller, windowTitle(), this);
  dialog.setFont(font());
  // The hook sees the dialog after its font is set and before it runs modally.
  if (gameDialogHook) gameDialogHook(dialog);
  dialog.exec();
}

// --- Events ------------------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
  // Pages restart before the base handler, and OnShow runs on every show.
  RestorePages();
  QMainWindow::showEvent(event);
  if (controller_) controller_->OnShow();
}

// Hidden in the tray, the window costs little: its pages go and the timers that only redraw it
// rest. A minimised window stays as it is (the desktop may still show a picture of it).
void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Hides from the window system, such as a minimise, leave the pages and the controller alone.
  if (event->spontaneous()) return;
  if (controller_) controller_->OnHide();
  // After the hide has reached every child; a show in the meantime keeps the pages.
  QTimer::singleShot(0, this, [this] {
    // Deferred until the hide has reached every child; if the window was shown again in between,
    // it is not hidden and the pages stay.
    if (isHidden()) ReleasePages();
  });
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A minimised window leaves the task bar and lives on as the tray icon.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
      tray_->isVisible())
    QTimer::singleShot(0, this, &QWidget::hide);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The controller can veto closing; the window then stays open.
  if (controller_ && !controller_->MayClose()) {
    event->ignore();
    return;
  }
  if (controller_) controller_->OnClose();
  // Hidden so the icon does not outlive the window.
  tray_->hide();
  event->accept();
  emit closed();
}

// Enter reaches the window itself when the control that has the keyboard focus lets it pass.
// It connects only when no control has the focus; on a focused button it presses the button;
// a control that has its own Enter (the search box, the lists) has already done its work.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Other keys, or Enter with no controller, get the default handling.
  if (!IsEnter(event) || !controller_) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  QWidget* focused = focusWidget();
  if (!focused || focused == this || focused == centralWidget()) {
    controller_->OnKeyPress(kEnterKey);
  } else if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
    // Enter on a disabled button is swallowed with no effect.
    if (button->isEnabled()) button->click();
  }
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineList_ && event->type() == QEvent::KeyPress &&
      IsEnter(static_cast<QKeyEvent*>(event)) && controller_) {
    // Consumed so the combo box does not act on Enter itself.
    controller_->LineListKeyPress(kEnterKey);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarvo
