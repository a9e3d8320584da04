/*
 * Builds a fixed-size window with six status labels at the bottom of a grid, an account menu whose
 * three items open the AccountDialogs, and a tray icon when the desktop has a tray. The
 * StateBinder draws each bound control's texts from the WindowState. The MainView calls show
 * messages and questions in modal boxes titled in the session's language. Balloons go to the tray,
 * or to the status bar when there is no tray.
 */
#include "ui/main_window_standin.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>

#include "app/texts.h"
#include "ui/qt_views.h"

namespace tarvo {

namespace {
using C = MainControl;
// The window cannot be resized: setFixedSize below pins it to these numbers.
constexpr int kWidth = 797;
constexpr int kHeight = 533;
}  // namespace

MainWindowStandin::MainWindowStandin(WindowState<MainControl>& state, const Session& session,
                                     AccountDialogs& dialogs)
    : session_(session), binder_(state) {
  // The window itself is bound as frmmain, so the state's entry for that control draws the window.
  binder_.Bind(C::frmmain, this, "frmmain");
  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  // Each label's control, binder name and grid cell; the rows are shifted down by one when added.
  const struct {
    C control;
    const char* name;
    int row, column;
  } labels[] = {
      {C::statuslabel, "statuslabel", 0, 0}, {C::protocollabel, "protocollabel", 0, 1},
      {C::linelabel, "linelabel", 0, 2},     {C::localiplabel, "localiplabel", 1, 0},
      {C::datalabel, "datalabel", 1, 1},     {C::userlabel, "userlabel", 1, 2},
  };
  // Row 0 stays empty and takes all spare height, which pushes the labels to the bottom rows 1 and
  // 2.
  grid->setRowStretch(0, 1);
  for (const auto& l : labels) {
    auto* label = new QLabel(central);
    binder_.Bind(l.control, label, l.name);
    // For example, statuslabel at {0, 0} goes to grid row 1, column 0.
    grid->addWidget(label, l.row + 1, l.column);
  }
  setCentralWidget(central);
  setFixedSize(kWidth, kHeight);

  // The menu title starts empty; the N2 drawer sets it from the state's caption.
  QMenu* account = menuBar()->addMenu(QString());
  binder_.BindDrawer(C::N2,
                     [account](const ControlState& s) { account->setTitle(ToQString(s.caption)); });
  // Pairs each menu item's control with the AccountDialogs member that opens it.
  const struct {
    C control;
    void (AccountDialogs::*open)();
  } items[] = {{C::N11, &AccountDialogs::ShowRegistration},
               {C::N3, &AccountDialogs::ShowTopUp},
               {C::N4, &AccountDialogs::ShowPasswordChange}};
  for (const auto& item : items) {
    QAction* action = account->addAction(QString());
    // The member pointer is copied so the lambda never refers to the local array. `dialogs` is
    // captured by reference, so it must outlive the menu's actions.
    auto open = item.open;
    connect(action, &QAction::triggered, [&dialogs, open] { (dialogs.*open)(); });
    binder_.BindDrawer(item.control,
                       [action](const ControlState& s) { action->setText(ToQString(s.caption)); });
  }

  // With no system tray, tray_ stays null and ShowBalloon falls back to the status bar.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    binder_.BindDrawer(C::RzTrayIcon1,
                       [this](const ControlState& s) { tray_->setToolTip(ToQString(s.caption)); });
    tray_->show();
  }
}

void MainWindowStandin::ShowMessage(MessageIcon icon, const std::string& text) {
  ShowMessageBox(this, session_.LangMode, icon, text);
}

// Only an explicit Yes returns true; No, or closing the box, returns false.
bool MainWindowStandin::AskYesNo(const std::string& text) {
  return QMessageBox::question(this, ToQString(ApplicationTitle(session_.LangMode)),
                               ToQString(text)) == QMessageBox::Yes;
}

// Draws at once and then processes pending events, so the window updates while long work holds the
// event loop.
void MainWindowStandin::Repaint() {
  repaint();
  QCoreApplication::processEvents();
}

void MainWindowStandin::ShowBalloon(const std::string& title, const std::string& text,
                                    int timeoutMs) {
  // With no tray, title "A" and text "B" show as "A: B" in the status bar for timeoutMs.
  if (tray_)
    tray_->showMessage(ToQString(title), ToQString(text), QSystemTrayIcon::Information, timeoutMs);
  else
    statusBar()->showMessage(ToQString(title + ": " + text), timeoutMs);
}

void MainWindowStandin::CopyToClipboard(const std::string& text) {
  QApplication::clipboard()->setText(ToQString(text));
}

}  // namespace tarvo
