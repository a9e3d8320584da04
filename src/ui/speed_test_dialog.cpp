/*
 * Builds the speed-test dialog's three widgets at fixed places and binds them to the controller's
 * state. The window, retry button and loss label use the binder's standard drawing, and the reply
 * list uses DrawList. The dialog is the controller's view from construction to destruction, and
 * retry clicks go to the controller. Messages go to messageHook when set, otherwise to a modal
 * box.
 */
#include "ui/speed_test_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ui/qt_views.h"

namespace tarvo {

namespace {

// Places inside the 254 × 205 client area.
constexpr QRect kListBoxRect{8, 8, 238, 138};
constexpr QRect kLossLabelRect{8, 149, 238, 18};
constexpr QRect kRetryButtonRect{87, 172, 80, 25};

}  // namespace

SpeedTestDialog::SpeedTestDialog(SpeedTestDialogController& controller, const Session& session,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller),
      session_(session),
      replyList_(new QListWidget(this)),
      retryButton_(new QPushButton(this)),
      lossLabel_(new QLabel(this)),
      binder_(controller.state()) {
  // Not modal: the main window stays usable while the dialog is open.
  setModal(false);
  setFixedSize(SpeedTestDialogController::kClientWidth, SpeedTestDialogController::kClientHeight);
  replyList_->setGeometry(kListBoxRect);
  replyList_->setSelectionMode(QAbstractItemView::SingleSelection);
  retryButton_->setGeometry(kRetryButtonRect);
  // Without auto-default, Enter pressed in the dialog does not trigger retry.
  retryButton_->setAutoDefault(false);
  lossLabel_->setGeometry(kLossLabelRect);

  binder_.Bind(SpeedTestControl::window, this, "window");
  binder_.Bind(SpeedTestControl::retryButton, retryButton_, "retryButton");
  binder_.Bind(SpeedTestControl::lossLabel, lossLabel_, "lossLabel");
  replyList_->setObjectName("replyList");
  binder_.BindDrawer(SpeedTestControl::replyList,
                     [this](const ControlState& state) { DrawList(state); });
  connect(retryButton_, &QPushButton::clicked, this, [this] { controller_.Retry(); });
  controller_.SetView(this);
}

SpeedTestDialog::~SpeedTestDialog() {
  controller_.SetView(nullptr);
}

// Does nothing when the state's lines equal the shown texts. Example: with A, B shown, state A, B,
// C adds only C, while state A, C rebuilds the whole list. Either way the list then scrolls to its
// last line.
void SpeedTestDialog::DrawList(const ControlState& state) {
  QStringList lines;
  for (const std::string& line : state.items) lines << ToQString(line);
  QStringList shown;
  for (int i = 0; i < replyList_->count(); ++i) shown << replyList_->item(i)->text();
  if (lines == shown) return;
  // The usual change is one line more: add it, and keep it in sight.
  if (lines.size() == shown.size() + 1 && lines.mid(0, shown.size()) == shown) {
    replyList_->addItem(lines.back());
  } else {
    replyList_->clear();
    replyList_->addItems(lines);
  }
  replyList_->scrollToBottom();
}

void SpeedTestDialog::ShowAt(WindowPoint at) {
  move(at.left, at.top);
  // Only the minimized bit is cleared, so the other window states are kept.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  // Brings the dialog in front of the main window and gives it the keyboard focus.
  raise();
  activateWindow();
}

void SpeedTestDialog::ShowMessage(MessageIcon icon, const std::string& text) {
  if (messageHook) {
    messageHook(icon, text);
    return;
  }
  ShowMessageBox(this, session_.language, icon, text);
}

bool SpeedTestDialog::AskYesNo(const std::string& text) {
  // A temporary QtWindowView supplies the titled Yes/No question; its close action plays no part
  // in asking.
  QtWindowView view(this, session_, [this] { close(); });
  return view.AskYesNo(text);
}

void SpeedTestDialog::SetFocus(int control) {
  // Only the list and the retry button take focus; other controls are ignored.
  if (control == static_cast<int>(SpeedTestControl::replyList)) replyList_->setFocus();
  if (control == static_cast<int>(SpeedTestControl::retryButton)) retryButton_->setFocus();
}

void SpeedTestDialog::Repaint() {
  repaint();
}

void SpeedTestDialog::Close() {
  close();
}

}  // namespace tarvo
