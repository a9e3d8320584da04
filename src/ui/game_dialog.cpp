/*
 * A fixed-size, modal, stay-on-top dialog whose three tabs are two PageView pages, both hosted by
 * one PagesProcess, and a tab holding a hint and a button. The controller owns every caption and
 * page address; any change to its state redraws the whole window through Draw. The first show
 * calls the controller's OnShow before the first Draw. Navigations of both pages, choices
 * included, go through NavigationCompleted to the controller until Close starts. The pages process
 * starts on each show and ends on a hide the program asked for.
 */
#include "ui/game_dialog.h"

#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "pages/page_messages.h"
#include "ui/page_view.h"
#include "ui/qt_views.h"

namespace tarvo {

namespace {

constexpr int kPageMargin = 2;

}  // namespace

QString GameAddressText(const QUrl& url) {
  return pages::NavigationText(url);
}

// ---------------------------------------------------------------------------------------------

GameDialog::GameDialog(GameDialogController& controller, QString title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      controller_(controller),
      title_(std::move(title)) {
  // Registers this dialog as the controller's view before any widget exists.
  controller_.SetView(*this);
  // The size comes from the controller's client dimensions and cannot be changed by the user.
  setFixedSize(GameDialogController::kClientWidth, GameDialogController::kClientHeight);
  setModal(true);

  tabs_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  pages_ = new PagesProcess(this);
  auto makePage = [this](PageView*& view) {
    auto* sheet = new QWidget;
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    view = new PageView(*pages_, sheet);
    // A navigation that reports a choice loads nowhere: the dialog closes on it.
    view->WatchFor(QString::fromUtf8(kGameChoiceMarker.data(),
                                     static_cast<qsizetype>(kGameChoiceMarker.size())));
    // Both signals share one handler, so a choice reaches the controller even though its page
    // never loads.
    connect(view, &PageView::chosen, this, &GameDialog::NavigationCompleted);
    connect(view, &PageView::navigated, this, &GameDialog::NavigationCompleted);
    sheetLayout->addWidget(view);
    return sheet;
  };
  // Tab indices 0, 1 and 2 are hot games, game list and other games; Draw's setTabText calls rely
  // on this order.
  QWidget* hotGamesSheet = makePage(hotGamesPage_);
  tabs_->addTab(hotGamesSheet, QString());
  tabs_->addTab(makePage(gameListPage_), QString());
  // The filter goes on the page as well, since mouse events over the page view may reach it and
  // not the sheet.
  hotGamesSheet->installEventFilter(this);
  hotGamesPage_->installEventFilter(this);

  auto* otherGamesSheet = new QWidget;
  auto* otherGamesLayout = new QVBoxLayout(otherGamesSheet);
  hintLabel_ = new QLabel(otherGamesSheet);
  hintLabel_->setWordWrap(true);
  allOtherGamesButton_ = new QPushButton(otherGamesSheet);
  otherGamesLayout->addWidget(hintLabel_);
  otherGamesLayout->addWidget(allOtherGamesButton_, 0, Qt::AlignHCenter);
  otherGamesLayout->addStretch();
  tabs_->addTab(otherGamesSheet, QString());
  connect(allOtherGamesButton_, &QPushButton::clicked, this,
          [this] { controller_.ChooseAllOtherGamesButton(); });

  // The changed control is ignored: every change redraws all captions and both addresses.
  controller_.state().Listen([this](GameDialogControl) { Draw(); });
}

void GameDialog::Draw() {
  auto& s = controller_.state();
  auto text = [&](GameDialogControl c) { return ToQString(s.Caption(c)); };
  setWindowTitle(text(GameDialogControl::window));
  tabs_->setTabText(0, text(GameDialogControl::hotGamesTab));
  tabs_->setTabText(1, text(GameDialogControl::gameListTab));
  tabs_->setTabText(2, text(GameDialogControl::otherGamesTab));
  // Plain text keeps a caption from being read as rich text.
  hintLabel_->setTextFormat(Qt::PlainText);
  hintLabel_->setText(text(GameDialogControl::hintLabel));
  allOtherGamesButton_->setText(text(GameDialogControl::allOtherGamesButton));
  const std::pair<PageView*, GameDialogControl> pages[] = {
      {hotGamesPage_, GameDialogControl::hotGamesPage},
      {gameListPage_, GameDialogControl::gameListPage}};
  for (const auto& [view, control] : pages) view->SetAddress(QUrl(text(control)));
}

void GameDialog::showEvent(QShowEvent* event) {
  pages_->Start();
  QDialog::showEvent(event);
  // The property guards the one-time work, so showing again repeats neither OnShow nor the
  // centering.
  if (!property("shown").toBool()) {
    setProperty("shown", true);
    controller_.OnShow();
    Draw();
    // Centers on the screen's available area: a 600×400 dialog on a 1920×1040 area has centers
    // (959,519) and (299,199), so it moves to (660,320).
    if (QScreen* screen = this->screen())
      move(screen->availableGeometry().center() - rect().center());
  }
}

// Enter and MouseMove on the hot-games sheet or page report a hover; no event is consumed.
bool GameDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
    controller_.HoverHotGamesTab();
  return QDialog::eventFilter(watched, event);
}

void GameDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide, such as one the window system causes, keeps the pages process running.
  if (!event->spontaneous()) pages_->End();
}

void GameDialog::NavigationCompleted(const QString& address) {
  // After Close, navigations still arriving during the close are dropped.
  if (closing_) return;
  controller_.PageNavigated(ToStdString(address));
}

void GameDialog::ShowMessage(MessageIcon icon, const std::string& text) {
  if (messageHook) {
    messageHook(icon, text);
    return;
  }
  ShowMessageBox(this, title_, icon, text);
}

bool GameDialog::AskYesNo(const std::string& text) {
  return AskYesNoBox(this, title_, text);
}

// Only the two page controls take focus; any other value is ignored.
void GameDialog::SetFocus(int control) {
  if (control == static_cast<int>(GameDialogControl::hotGamesPage)) hotGamesPage_->setFocus();
  if (control == static_cast<int>(GameDialogControl::gameListPage)) gameListPage_->setFocus();
}

void GameDialog::Repaint() {
  repaint();
}

void GameDialog::Close() {
  // Set before done so that signals emitted while closing do not reach the controller.
  closing_ = true;
  done(QDialog::Accepted);
}

}  // namespace tarvo
