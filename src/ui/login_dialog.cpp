/*
 * Builds the login window's widgets once and binds each to a LoginControl through binder_, which
 * reads the controller's state; edits, clicks and language choices go straight to LoginController.
 * Construction order matters: the members are built in declaration order, so view_ exists before
 * controller_ takes it and binder_ takes controller_'s state, and the window is built before any
 * account hint is applied and OnCreate runs. The banner PageView is drawn through a PagesProcess
 * that is started on every show and ended on hides the program makes. An event filter on the
 * language combo box and on its dropped list turns a left double-click into a language toggle,
 * counted once even when its two presses land on different widgets.
 */
#include "ui/login_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/page_view.h"

namespace tarvo {

namespace {
using C = LoginControl;
// Fixed size of the banner PageView set in BuildWindow.
constexpr int kBannerWidth = 420;
constexpr int kBannerHeight = 110;
}  // namespace

// The view's close callback calls QDialog::done(Rejected) directly, so a close the controller asks
// for does not pass through the reject() override, which would only call controller_.Quit() again.
LoginDialog::LoginDialog(LoginController::Parts parts, const Session& session,
                         std::optional<AccountHint> hint, QWidget* parent)
    : QDialog(parent),
      view_(this, session, [this] { QDialog::done(QDialog::Rejected); }),
      controller_(std::move(parts), view_),
      binder_(controller_.state()) {
  // A fixed-size dialog that stays above other windows; only a title and a close box are
  // requested, so there is no minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  BuildWindow();
  // The hint reaches the controller before OnCreate, so OnCreate already sees it.
  if (hint) controller_.SetAccountHint(*hint);
  controller_.OnCreate();
}

void LoginDialog::BuildWindow() {
  // Each Bind ties a LoginControl to its widget, so the controller's state for that control is
  // shown on the widget.
  binder_.Bind(C::window, this, "window");

  // Parented to the dialog; its Start and End follow the dialog's show and hide events.
  pages_ = new PagesProcess(this);
  auto* banner = new PageView(*pages_, this);
  banner->setFixedSize(kBannerWidth, kBannerHeight);
  binder_.Bind(C::bannerPage, banner, "bannerPage");

  auto* group = new QGroupBox(this);
  binder_.Bind(C::fieldsFrame, group, "fieldsFrame");
  auto* grid = new QGridLayout(group);
  auto* userLabel = new QLabel(group);
  auto* passLabel = new QLabel(group);
  auto* langLabel = new QLabel(group);
  auto* user = new QLineEdit(group);
  auto* pass = new QLineEdit(group);
  pass->setEchoMode(QLineEdit::Password);
  pass->setStyleSheet("lineedit-password-character: 42");
  auto* remember = new QCheckBox(group);
  lang_ = new QComboBox(group);
  auto* autoDial = new QCheckBox(group);  // never shown
  binder_.Bind(C::userNameLabel, userLabel, "userNameLabel");
  binder_.Bind(C::passwordLabel, passLabel, "passwordLabel");
  binder_.Bind(C::languageLabel, langLabel, "languageLabel");
  binder_.Bind(C::userNameEdit, user, "userNameEdit");
  binder_.Bind(C::passwordEdit, pass, "passwordEdit");
  binder_.Bind(C::rememberCheck, remember, "rememberCheck");
  binder_.Bind(C::languageList, lang_, "languageList");
  binder_.Bind(C::statusCheck, autoDial, "statusCheck");
  grid->addWidget(userLabel, 0, 0, Qt::AlignRight);
  grid->addWidget(user, 0, 1);
  grid->addWidget(passLabel, 1, 0, Qt::AlignRight);
  grid->addWidget(pass, 1, 1);
  grid->addWidget(remember, 1, 2);
  grid->addWidget(langLabel, 2, 0, Qt::AlignRight);
  grid->addWidget(lang_, 2, 1);
  // Lets the view move the keyboard focus to the name or the password box when the controller
  // names those controls by number.
  view_.SetFocusTarget(static_cast<int>(C::userNameEdit), user);
  view_.SetFocusTarget(static_cast<int>(C::passwordEdit), pass);

  auto* registration = new QPushButton(this);
  auto* topUp = new QPushButton(this);
  auto* login = new QPushButton(this);
  auto* exit = new QPushButton(this);
  // With autoDefault off everywhere and login as the default button, Enter anywhere in the dialog
  // presses login, not whichever button has the focus.
  for (QPushButton* b : {registration, topUp, login, exit}) b->setAutoDefault(false);
  login->setDefault(true);
  binder_.Bind(C::registrationButton, registration, "registrationButton");
  binder_.Bind(C::topUpButton, topUp, "topUpButton");
  binder_.Bind(C::loginButton, login, "loginButton");
  binder_.Bind(C::exitButton, exit, "exitButton");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {registration, topUp, login, exit}) buttons->addWidget(b);

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* progress = new QLabel(panel);
  progress->setWordWrap(true);
  // Reserves two lines for wrapped progress text; with a 15-pixel line the label is at least 30
  // pixels high, so a short message does not shrink the fixed-size dialog.
  progress->setMinimumHeight(progress->fontMetrics().height() * 2);
  binder_.Bind(C::progressLabel, progress, "progressLabel");
  (new QHBoxLayout(panel))->addWidget(progress);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(banner);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->addWidget(panel);
  // The dialog always takes the layout's size hint and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // textEdited, unlike textChanged, fires only on user edits, so text the binder writes into the
  // box is not sent back to the controller.
  connect(user, &QLineEdit::textEdited,
          [this](const QString& t) { controller_.EditUserName(ToStdString(t)); });
  connect(pass, &QLineEdit::textEdited,
          [this](const QString& t) { controller_.EditPassword(ToStdString(t)); });
  // clicked fires only on user action, not when the binder sets the check.
  connect(remember, &QCheckBox::clicked,
          [this](bool checked) { controller_.SetRememberPassword(checked); });
  connect(lang_, &QComboBox::activated, [this](int index) { controller_.ChooseLanguage(index); });
  // The first press of a double-click drops the list down, so the second lands on the list
  // that dropped down: the double-click is recognised on both.
  droppedList_ = lang_->view()->parentWidget();
  // The popup container and its items' viewport each receive presses; filtering them and the combo
  // box lets eventFilter see both presses of a double-click that starts on the closed list and
  // ends on the dropped one.
  droppedListItems_ = lang_->view()->viewport();
  lang_->installEventFilter(this);
  droppedList_->installEventFilter(this);
  droppedListItems_->installEventFilter(this);
  connect(login, &QPushButton::clicked, [this] { controller_.LogIn(); });
  connect(exit, &QPushButton::clicked, [this] { controller_.Quit(); });
  connect(registration, &QPushButton::clicked, [this] { controller_.OpenRegistration(); });
  connect(topUp, &QPushButton::clicked, [this] { controller_.OpenTopUp(); });
}

// Does not call QDialog::reject, so Esc and the close box leave closing to the controller.
void LoginDialog::reject() {
  controller_.Quit();
}

// Pages restart on every show, before the base handler, while the controller's OnShow runs only on
// the first show.
void LoginDialog::showEvent(QShowEvent* event) {
  pages_->Start();
  QDialog::showEvent(event);
  if (!shown_) {
    shown_ = true;
    controller_.OnShow();
  }
}

void LoginDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide comes from the window system, such as a minimise, and keeps the pages
  // running; only a hide made by the program ends them.
  if (!event->spontaneous()) pages_->End();
}

// With a 400 ms double-click interval and a 10-pixel drag distance, a press 300 ms after the first
// and 3 pixels right and 4 down (Manhattan length 7) is the second press.
bool LoginDialog::LanguagePressIsDoubleClick(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Other buttons neither count nor disturb a recorded first press.
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint at = mouse->globalPosition().toPoint();
  const bool second =
      lastLanguagePress_.isValid() &&
      lastLanguagePress_.elapsed() <= QApplication::doubleClickInterval() &&
      (at - lastLanguagePressAt_).manhattanLength() <= QApplication::startDragDistance();
  if (second) {
    // After a pair is counted the record is cleared, so a third quick press starts a new pair.
    lastLanguagePress_.invalidate();
  } else {
    lastLanguagePress_.start();
    lastLanguagePressAt_ = at;
  }
  return second;
}

void LoginDialog::ToggleLanguageFromList() {
  // The dropped list is closed first so the toggle is not followed by a selection from it.
  if (droppedList_ && droppedList_->isVisible()) lang_->hidePopup();
  controller_.ToggleLanguage();
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only presses and double-clicks are looked at; everything else goes to the base filter.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
    return QDialog::eventFilter(watched, event);
  const bool onList = watched == lang_;
  const bool onDroppedList = watched == droppedList_ || watched == droppedListItems_;
  if (!onList && !onDroppedList) return QDialog::eventFilter(watched, event);
  // Qt's double-click event arrives after its own press; if that press already counted as the
  // second of a pair within the interval, the pair is not toggled twice.
  if (type == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Qt's own double-click event; the press before it may already have counted as one.
    const bool counted = pressDoubleClick_.isValid() &&
                         pressDoubleClick_.elapsed() <= QApplication::doubleClickInterval();
    pressDoubleClick_.invalidate();
    lastLanguagePress_.invalidate();
    if (!counted) ToggleLanguageFromList();
    // Consumed so the combo box does not react to the double-click too.
    return true;
  }
  if (type == QEvent::MouseButtonPress) {
    // Only a press on the list itself starts a double-click; the dropped list may finish one.
    if ((onList || lastLanguagePress_.isValid()) && LanguagePressIsDoubleClick(event)) {
      pressDoubleClick_.start();
      ToggleLanguageFromList();
      return true;
    }
    // A lone press on the dropped list clears the first press LanguagePressIsDoubleClick just
    // recorded, so ordinary clicks in the list do not start pairs.
    if (onDroppedList) lastLanguagePress_.invalidate();
  }
  // Unconsumed presses go on, so the combo box still drops its list and picks items normally.
  return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo
