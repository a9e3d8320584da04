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
      ListBox1_(new QListWidget(this)),
      Button1_(new QPushButton(this)),
      lossLabel_(new QLabel(this)),
      binder_(controller.state()) {
  setModal(false);
  setFixedSize(SpeedTestDialogController::kClientWidth, SpeedTestDialogController::kClientHeight);
  ListBox1_->setGeometry(kListBoxRect);
  ListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  Button1_->setGeometry(kRetryButtonRect);
  Button1_->setAutoDefault(false);
  lossLabel_->setGeometry(kLossLabelRect);

  binder_.Bind(SpeedTestControl::Form1, this, "Form1");
  binder_.Bind(SpeedTestControl::Button1, Button1_, "Button1");
  binder_.Bind(SpeedTestControl::lossLabel, lossLabel_, "lossLabel");
  ListBox1_->setObjectName("ListBox1");
  binder_.BindDrawer(SpeedTestControl::ListBox1,
                     [this](const ControlState& state) { DrawList(state); });
  connect(Button1_, &QPushButton::clicked, this, [this] { controller_.Button1Click(); });
  controller_.SetView(this);
}

SpeedTestDialog::~SpeedTestDialog() {
  controller_.SetView(nullptr);
}

void SpeedTestDialog::DrawList(const ControlState& state) {
  QStringList lines;
  for (const std::string& line : state.items) lines << ToQString(line);
  QStringList shown;
  for (int i = 0; i < ListBox1_->count(); ++i) shown << ListBox1_->item(i)->text();
  if (lines == shown) return;
  // The usual change is one line more: add it, and keep it in sight.
  if (lines.size() == shown.size() + 1 && lines.mid(0, shown.size()) == shown) {
    ListBox1_->addItem(lines.back());
  } else {
    ListBox1_->clear();
    ListBox1_->addItems(lines);
  }
  ListBox1_->scrollToBottom();
}

void SpeedTestDialog::ShowAt(WindowPoint at) {
  move(at.left, at.top);
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void SpeedTestDialog::ShowMessage(MessageIcon icon, const std::string& text) {
  if (messageHook) {
    messageHook(icon, text);
    return;
  }
  ShowMessageBox(this, session_.LangMode, icon, text);
}

bool SpeedTestDialog::AskYesNo(const std::string& text) {
  QtWindowView view(this, session_, [this] { close(); });
  return view.AskYesNo(text);
}

void SpeedTestDialog::SetFocus(int control) {
  if (control == static_cast<int>(SpeedTestControl::ListBox1)) ListBox1_->setFocus();
  if (control == static_cast<int>(SpeedTestControl::Button1)) Button1_->setFocus();
}

void SpeedTestDialog::Repaint() {
  repaint();
}

void SpeedTestDialog::Close() {
  close();
}

}  // namespace tarvo
