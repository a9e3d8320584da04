/*
 * Builds the settings dialog from the table of places: each entry creates one widget of its kind
 * under the window or its group, at fixed coordinates. Widget signals go to the SettingsController
 * as input unless the window is drawing. The controller's state listener redraws one control per
 * change, and DrawAll draws each one at construction. The window is also the controller's
 * WindowView, and its destructor detaches both the listener and the view.
 */
#include "ui/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/qt_views.h"

namespace tarvo {

namespace {

using C = SettingsControl;

// The widget class each control is drawn with; Window stands for the dialog itself and creates
// nothing.
enum class Kind { Window, Group, Check, Radio, Combo, Edit, Label, Button };

// One row of the layout table: the control, its widget kind, the control whose widget is its
// parent, and its rectangle in that parent's coordinates.
struct Place {
  C control;
  Kind kind;
  C parent;  // `window` for the window's own children
  QRect rect;
};

// Every control, its kind and its place in the window or in its group.
constexpr Place kPlaces[] = {
    {C::window, Kind::Window, C::window, {}},

    {C::hotkeyGroup, Kind::Group, C::window, {10, 8, 310, 69}},
    {C::hotkeyCheck, Kind::Check, C::hotkeyGroup, {10, 20, 180, 20}},
    {C::hotkeyChoice, Kind::Combo, C::hotkeyGroup, {200, 19, 100, 22}},
    {C::hotkeyUnavailableLabel, Kind::Label, C::hotkeyGroup, {10, 20, 290, 20}},
    {C::hotkeyClearBrowserCheck, Kind::Check, C::hotkeyGroup, {10, 44, 295, 20}},

    {C::autoIpChangeGroup, Kind::Group, C::window, {10, 81, 310, 69}},
    {C::autoIpChangeCheck, Kind::Check, C::autoIpChangeGroup, {10, 20, 150, 20}},
    {C::autoIpChangeIntervalLabel, Kind::Label, C::autoIpChangeGroup, {162, 20, 60, 20}},
    {C::autoIpChangeInterval, Kind::Edit, C::autoIpChangeGroup, {224, 19, 36, 22}},
    {C::autoIpChangeIntervalUnit, Kind::Label, C::autoIpChangeGroup, {263, 20, 44, 20}},
    {C::autoIpChangeClearBrowserCheck, Kind::Check, C::autoIpChangeGroup, {10, 44, 295, 20}},

    {C::redialGroup, Kind::Group, C::window, {324, 8, 310, 69}},
    {C::redialCheck, Kind::Check, C::redialGroup, {10, 20, 290, 20}},
    {C::redialIntervalLabel, Kind::Label, C::redialGroup, {10, 44, 110, 20}},
    {C::redialInterval, Kind::Edit, C::redialGroup, {120, 43, 50, 22}},
    {C::redialIntervalUnit, Kind::Label, C::redialGroup, {175, 44, 60, 20}},

    {C::otherGroup, Kind::Group, C::window, {324, 81, 310, 69}},
    {C::networkLockCheck, Kind::Check, C::otherGroup, {10, 20, 295, 20}},
    {C::minimizeOnConnectCheck, Kind::Check, C::otherGroup, {10, 44, 295, 20}},

    {C::dnsGroup, Kind::Group, C::window, {10, 156, 310, 205}},
    {C::dnsKeepRadio, Kind::Radio, C::dnsGroup, {10, 20, 295, 20}},
    {C::dnsLocalDefaultRadio, Kind::Radio, C::dnsGroup, {10, 44, 295, 20}},
    {C::dnsPodRadio, Kind::Radio, C::dnsGroup, {10, 68, 295, 20}},
    {C::dnsAliRadio, Kind::Radio, C::dnsGroup, {10, 92, 295, 20}},
    {C::dnsOpenDnsRadio, Kind::Radio, C::dnsGroup, {10, 116, 295, 20}},
    {C::dnsSafeRadio, Kind::Radio, C::dnsGroup, {10, 140, 295, 20}},
    {C::dnsCustomRadio, Kind::Radio, C::dnsGroup, {10, 168, 110, 20}},
    {C::dnsCustomServersEdit, Kind::Edit, C::dnsGroup, {120, 167, 180, 22}},

    {C::okButton, Kind::Button, C::window, {112, 375, 100, 25}},
    {C::cancelButton, Kind::Button, C::window, {440, 375, 100, 25}},
};

// The window's text size, as its fixed layout was designed for; a caption too long for its
// control is drawn smaller, down to the smallest size, rather than cut off.
constexpr int kFontPixels = 11;
// Captions never shrink below this size, so a caption still too wide at 9 pixels stays wider than
// its control.
constexpr int kSmallestFontPixels = 9;

// Steps the pixel size down by one while the preferred width exceeds the set width. Example: a
// 180-wide check box whose caption needs 190 at 11 pixels is tried at 10, then at 9, where the
// loop stops. A base font set in points has pixelSize -1 and is never shrunk, which is why the
// constructor sets pixels.
void FitCaption(QWidget* widget, const QFont& base) {
  QFont font = base;
  widget->setFont(font);
  while (widget->sizeHint().width() > widget->width() && font.pixelSize() > kSmallestFontPixels) {
    font.setPixelSize(font.pixelSize() - 1);
    widget->setFont(font);
  }
}

}  // namespace

// Title bar with system menu and close button, without minimize or maximize, kept above other
// windows; the fixed-size hint and setFixedSize stop resizing.
SettingsWindow::SettingsWindow(SettingsController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller) {
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  // Every child inherits this 11-pixel font, which FitCaption also uses as its starting size.
  QFont text_font = font();
  text_font.setPixelSize(kFontPixels);
  setFont(text_font);
  // Order matters: every widget must exist before ConnectInput looks it up, and DrawAll runs last
  // to copy the whole current state in.
  CreateControls();
  ConnectInput();
  controller_.AttachView(this);
  controller_.State().Listen([this](C control) { Draw(control); });
  DrawAll();
}

// Clears the listener and the view so the controller no longer calls into this window once it is
// gone.
SettingsWindow::~SettingsWindow() {
  controller_.State().Listen(nullptr);
  controller_.AttachView(nullptr);
}

// Indexes by the control's enum value; a control missing from the table gives null.
QWidget* SettingsWindow::Widget(SettingsControl control) const {
  return widgets_[static_cast<std::size_t>(control)];
}

void SettingsWindow::CreateControls() {
  for (const Place& place : kPlaces) {
    // Parents are looked up in widgets_, so a group must precede its children in the table; the
    // window row comes first and maps to the dialog.
    QWidget* parent =
        place.parent == C::window ? static_cast<QWidget*>(this) : Widget(place.parent);
    QWidget* widget = nullptr;
    switch (place.kind) {
      case Kind::Window:
        widget = this;
        break;
      case Kind::Group:
        widget = new QGroupBox(parent);
        break;
      case Kind::Check:
        widget = new QCheckBox(parent);
        break;
      case Kind::Radio:
        widget = new QRadioButton(parent);  // the seven share their group: one is checked
        break;
      case Kind::Combo:
        widget = new QComboBox(parent);
        break;
      case Kind::Edit:
        widget = new QLineEdit(parent);
        break;
      case Kind::Label:
        widget = new QLabel(parent);
        break;
      case Kind::Button:
        widget = new QPushButton(parent);
        break;
    }
    // The dialog's size is fixed in the constructor, so its empty rectangle is not applied.
    if (widget != this) widget->setGeometry(place.rect);
    widgets_[static_cast<std::size_t>(place.control)] = widget;
  }
  // The redial interval edit gets placeholder text from the controller.
  static_cast<QLineEdit*>(Widget(C::redialInterval))
      ->setPlaceholderText(ToQString(SettingsController::Placeholder(C::redialInterval)));
}

void SettingsWindow::ConnectInput() {
  for (const Place& place : kPlaces) {
    const C control = place.control;
    QWidget* widget = Widget(control);
    switch (place.kind) {
      // toggled fires both ways, so a radio unchecked by checking another in its group reports off
      // as well.
      case Kind::Check:
      case Kind::Radio:
        connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::toggled, this,
                [this, control](bool on) {
                  if (!drawing_) controller_.SetChecked(control, on);
                });
        break;
      // textEdited fires only for typing, not for the setText calls in Draw.
      case Kind::Edit:
        connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, this,
                [this, control](const QString& text) {
                  if (!drawing_) controller_.SetText(control, text.toStdString());
                });
        break;
      // activated fires only on a user's choice, not on setCurrentIndex in Draw.
      case Kind::Combo:
        connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
                [this, control](int index) {
                  if (!drawing_) controller_.SelectItem(control, index);
                });
        break;
      default:
        break;
    }
  }
  connect(static_cast<QPushButton*>(Widget(C::okButton)), &QPushButton::clicked, this, [this] {
    controller_.ApplySettings();
    // The window has closed as usual; what could not be stored is said afterwards.
    if (!controller_.StoreError().empty())
      ShowMessage(MessageIcon::Warning, controller_.StoreError());
  });
  connect(static_cast<QPushButton*>(Widget(C::cancelButton)), &QPushButton::clicked, this,
          [this] { controller_.DiscardSettings(); });
}

void SettingsWindow::DrawAll() {
  for (const Place& place : kPlaces) Draw(place.control);
}

// Each branch matches the widget's class with qobject_cast; QAbstractButton covers check boxes,
// radios and push buttons. The dialog matches none of them, so for it only the title and the
// enabled state are set.
void SettingsWindow::Draw(SettingsControl control) {
  const ControlState& state = controller_.State().Get(control);
  QWidget* widget = Widget(control);
  drawing_ = true;
  const QString caption = ToQString(state.caption);
  if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(caption);
    if (button->isCheckable()) button->setChecked(state.checked);
    FitCaption(button, font());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    FitCaption(label, font());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // Text is replaced only when it differs, so a redraw while typing does not move the cursor.
    if (edit->text() != ToQString(state.text)) {
      edit->setText(ToQString(state.text));
      edit->setCursorPosition(0);  // long server lists show their beginning
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QStringList items;
    for (const std::string& item : state.items) items << ToQString(item);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    // The items are rebuilt only when they changed; the index is set every time, and -1 leaves
    // nothing selected.
    if (shown != items) {
      combo->clear();
      combo->addItems(items);
    }
    combo->setCurrentIndex(state.itemIndex);
  }
  // Visibility and tool tips apply only to child controls; the dialog takes the caption as its
  // title.
  if (widget == this) {
    setWindowTitle(caption);
  } else {
    widget->setVisible(state.visible);
    widget->setToolTip(ToQString(controller_.Hint(control)));
  }
  widget->setEnabled(state.enabled);
  drawing_ = false;
}

void SettingsWindow::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as after minimizing; only shows the
  // program asks for notify the controller and recentre.
  if (!event->spontaneous()) {
    controller_.OnShow();
    CentreOnScreen();
  }
  QDialog::showEvent(event);
}

void SettingsWindow::CentreOnScreen() {
  // The window's own screen, else the primary one; with no screen the window stays where it is.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame is centred rather than the client area, so the title bar counts toward the height.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void SettingsWindow::ShowMessage(MessageIcon icon, const std::string& text) {
  ShowMessageBox(this, ToQString(controller_.MessageTitle()), icon, text);
}

bool SettingsWindow::AskYesNo(const std::string& text) {
  return AskYesNoBox(this, ToQString(controller_.MessageTitle()), text);
}

void SettingsWindow::SetFocus(int control) {
  // Values outside the enum's range are ignored.
  if (control >= 0 && control < static_cast<int>(C::kCount))
    Widget(static_cast<C>(control))->setFocus();
}

void SettingsWindow::Repaint() {
  repaint();
}

void SettingsWindow::Close() {
  close();
}

}  // namespace tarvo
