/*
 * Tests that drive a real SettingsWindow over a SettingsController built from a session, an
 * in-memory settings store and a simulated hotkey service, then check the window's fixed layout,
 * its captions in each language, which groups are shown or enabled, what confirming stores and the
 * warning box it raises. The fixture owns all of these collaborators. Open builds a new controller
 * and window from the session as it stands, so each test sets session fields first and calls Open
 * after. Input arrives as synthetic key events or button clicks, and each control is read back
 * through the window's Widget lookup by SettingsControl.
 */
#include "ui/settings_window.h"

#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/sim/memory_settings_store.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/virtual_scheduler.h"
#include "protocol/texts.h"
#include "session/stored_values.h"
#include "vpn/ip_change_hotkey.h"

namespace tarvo {
namespace {

using C = SettingsControl;

// One application object for every widget test of the program; offscreen unless the caller
// chose a platform (the screenshot script runs these tests on Xvfb).
void EnsureApplication() {
  // Only one QApplication may exist, so the second and later fixtures reuse the first one.
  if (QApplication::instance()) return;
  // A platform chosen by the caller is kept; otherwise offscreen rendering means no display is
  // needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // These are static because QApplication keeps using argc and argv for its whole life; locals
  // would go out of scope when this function returns.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  // The object is not kept or deleted here; QApplication::instance() finds it on each later call.
  new QApplication(argc, argv);
}

// Types `text` into `edit` as the user would, replacing what it holds.
void Type(QLineEdit* edit, const QString& text) {
  // Focus and a full selection make the first typed character replace the old text.
  edit->setFocus();
  edit->selectAll();
  // With no characters to type, the selection would stay in place, so a Delete key clears it. For
  // example, Type(edit, "") leaves the edit empty.
  if (text.isEmpty()) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(edit, &del);
  }
  for (QChar c : text) {
    // Key code 0 with the character as the event text lets the edit insert any character, Chinese
    // included, with no keyboard mapping.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

// Filled in by AnswerNextMessage from the box it accepts.
struct SeenMessage {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box once it is up, remembering what it said.
void AnswerNextMessage(SeenMessage* seen) {
  // A zero-delay timer runs on the next turn of whatever event loop is running, which includes the
  // modal box's own loop once a click has opened it.
  QTimer::singleShot(0, [seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No message box is up yet, so the check is queued again for the next loop turn.
    if (!box) return AnswerNextMessage(seen);
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    // Accepting closes the box, so the click that opened it returns.
    box->accept();
  });
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  // No widget exists until Open, so creating the application in the constructor body is early
  // enough.
  SettingsWindowTest() { EnsureApplication(); }

  // A fresh controller and window, shown.
  SettingsWindow& Open() {
    // The old window goes first because it was built on the old controller, which is about to be
    // replaced.
    window.reset();
    controller = std::make_unique<SettingsController>(session, store, hotkey);
    window = std::make_unique<SettingsWindow>(*controller);
    window->show();
    // Shows and layouts take effect before any geometry or visibility check.
    QApplication::processEvents();
    return *window;
  }
  template <typename W>
  W* Get(C control) {
    // qobject_cast gives null when the control is absent or of another type. The failure names the
    // control by its enum number, and the test goes on.
    auto* widget = qobject_cast<W*>(window->Widget(control));
    EXPECT_NE(widget, nullptr) << "control " << static_cast<int>(control);
    return widget;
  }
  std::optional<SettingValue> Stored(const char* name) {
    // Reads from the current user's settings key; the result is empty when the setting was never
    // written.
    return store.Read(SettingsRoot::CurrentUser, kUserSettingsKey, name);
  }

  Session session;
  MemorySettingsStore store;
  VirtualScheduler scheduler;
  SimHotkeys hotkeys{scheduler};
  IpChangeHotkey hotkey{session, &hotkeys};
  // These are declared after the collaborators, so they are destroyed before the session, store
  // and hotkeys they were built on.
  std::unique_ptr<SettingsController> controller;
  std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, FixedWindowWithTheGroupsAtTheirDesignPlaces) {
  session.service.ipChangeOffered = true;
  SettingsWindow& w = Open();
  EXPECT_EQ(w.size(), QSize(644, 413));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(w.isModal());
  // The rectangles are in the coordinates of each control's parent, since that is what geometry()
  // reports.
  const std::pair<C, QRect> places[] = {
      {C::hotkeyGroup, {10, 8, 310, 69}},     {C::autoIpChangeGroup, {10, 81, 310, 69}},
      {C::redialGroup, {324, 8, 310, 69}},    {C::otherGroup, {324, 81, 310, 69}},
      {C::dnsGroup, {10, 156, 310, 205}},     {C::okButton, {112, 375, 100, 25}},
      {C::cancelButton, {440, 375, 100, 25}},
  };
  for (const auto& [control, rect] : places) {
    EXPECT_EQ(w.Widget(control)->geometry(), rect) << static_cast<int>(control);
    EXPECT_TRUE(w.Widget(control)->isVisible()) << static_cast<int>(control);
  }
  // Every control lies inside its group.
  for (int i = 0; i < static_cast<int>(C::kCount); ++i) {
    QWidget* widget = w.Widget(static_cast<C>(i));
    // The window is itself one of the controls and has no group around it.
    if (widget == &w) continue;
    // geometry() is relative to the parent, so it is compared with the parent's own rect.
    EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << i;
  }
}

TEST_F(SettingsWindowTest, ShowsItsCaptionsInChineseAndEnglish) {
  struct Case {
    int lang;
    const char* shot;
    std::vector<std::pair<C, QString>> captions;
  } cases[] = {
      {kLangSimplified,
       "settings-window-zh.png",
       {{C::window, "高级设置"},
        {C::hotkeyGroup, "手工换IP热键设置"},
        {C::autoIpChangeCheck, "启用自动换IP"},
        {C::autoIpChangeIntervalLabel, "时间间隔为："},
        {C::otherGroup, "其它"},
        {C::dnsAliRadio, "设置为阿里DNS(223.5.5.5,223.6.6.6)"},
        {C::okButton, "确认"}}},
      {kLangEnglish,
       "settings-window-en.png",
       {{C::window, "Advanced settings"},
        {C::hotkeyGroup, "Change Line Hotkey setting"},
        {C::autoIpChangeCheck, "Enable Auto Change IP"},
        {C::autoIpChangeIntervalLabel, "Interval:"},
        {C::otherGroup, "Other"},
        {C::dnsAliRadio, "Set to Ali DNS(223.5.5.5,223.6.6.6)"},
        {C::cancelButton, "Cancel"}}},
  };
  // The offer makes the hotkey and automatic-change groups appear, so their captions can be read.
  session.service.ipChangeOffered = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    // Open builds a new window, so it picks up this language.
    session.language = c.lang;
    SettingsWindow& w = Open();
    for (const auto& [control, caption] : c.captions) {
      QWidget* widget = w.Widget(control);
      // The caption is taken from the property each kind of widget shows: the window title, a
      // group title, a label's text, or else a button's text.
      QString shown = widget == &w                       ? w.windowTitle()
                      : qobject_cast<QGroupBox*>(widget) ? qobject_cast<QGroupBox*>(widget)->title()
                      : qobject_cast<QLabel*>(widget)
                          ? qobject_cast<QLabel*>(widget)->text()
                          : qobject_cast<QAbstractButton*>(widget)->text();
      EXPECT_EQ(shown, caption) << static_cast<int>(control);
    }
    // These come from an empty store, so they are the defaults shown on first use.
    EXPECT_EQ(Get<QComboBox>(C::hotkeyChoice)->currentText(), "F6");
    EXPECT_EQ(Get<QLineEdit>(C::autoIpChangeInterval)->text(), "180");
    EXPECT_EQ(Get<QLineEdit>(C::redialInterval)->placeholderText(), "30");
    EXPECT_TRUE(Get<QRadioButton>(C::dnsKeepRadio)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(C::minimizeOnConnectCheck)->isChecked());
    // The network lock tooltip begins with the same Chinese prefix in both languages.
    EXPECT_TRUE(Get<QCheckBox>(C::networkLockCheck)->toolTip().startsWith("说明："));

    // The window as drawn: the screenshot script keeps it under docs/.
    const QImage shot = w.grab().toImage();
    // The grab scales with the device pixel ratio; at ratio 2 the image is 1288 by 826.
    ASSERT_EQ(shot.size(), QSize(644, 413) * shot.devicePixelRatio());
    std::set<QRgb> colours;  // text and frames drawn in more than a handful of shades
    // Every second pixel in each direction is sampled, a quarter of the image. More than 16
    // distinct colours shows that text and frames were drawn, not one flat fill.
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 16u) << "nothing drawn";
    const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    // The image is saved only when TARVO_SCREENSHOT_DIR is set; otherwise it is only checked.
    if (!folder.isEmpty()) {
      EXPECT_TRUE(shot.save(QDir(folder).filePath(c.shot)));
    }
  }
}

TEST_F(SettingsWindowTest, IpChangeGroupsHiddenUnlessOfferedAndLockedWhileConnected) {
  session.service.ipChangeOffered = false;
  Open();
  EXPECT_FALSE(Get<QGroupBox>(C::hotkeyGroup)->isVisible());
  EXPECT_FALSE(Get<QGroupBox>(C::autoIpChangeGroup)->isVisible());
  EXPECT_TRUE(Get<QGroupBox>(C::redialGroup)->isVisible());

  // Offered and connected: the IP change, redial and other groups are disabled, while the DNS
  // choice and both buttons stay usable.
  session.service.ipChangeOffered = true;
  session.link.connected = true;
  Open();
  for (C control : {C::hotkeyGroup, C::autoIpChangeGroup, C::redialGroup, C::otherGroup,
                    C::autoIpChangeIntervalLabel, C::redialIntervalUnit, C::minimizeOnConnectCheck,
                    C::autoIpChangeInterval})
    EXPECT_FALSE(window->Widget(control)->isEnabled()) << static_cast<int>(control);
  for (C control :
       {C::dnsGroup, C::dnsCustomRadio, C::dnsCustomServersEdit, C::okButton, C::cancelButton})
    EXPECT_TRUE(window->Widget(control)->isEnabled()) << static_cast<int>(control);
}

TEST_F(SettingsWindowTest, InputReachesTheControllerAndConfirmStoresAndCloses) {
  session.service.ipChangeOffered = true;
  SettingsWindow& w = Open();
  Get<QCheckBox>(C::hotkeyCheck)->click();
  auto* combo = Get<QComboBox>(C::hotkeyChoice);
  combo->setCurrentIndex(7);
  // setCurrentIndex does not emit activated, which is only sent for a user's choice, so the test
  // emits it to reach the window's handler.
  emit combo->activated(7);  // the user picks "HOME"
  Get<QCheckBox>(C::autoIpChangeCheck)->click();
  Type(Get<QLineEdit>(C::autoIpChangeInterval), "45");
  Get<QRadioButton>(C::dnsOpenDnsRadio)->click();
  // The controller sees the radio choice at once, before any confirm.
  EXPECT_EQ(controller->SelectedDnsChoice(), DnsChoice::OpenDns);
  EXPECT_FALSE(Get<QRadioButton>(C::dnsKeepRadio)->isChecked());

  Get<QPushButton>(C::okButton)->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Stored(stored::hotkeyChoice), SettingValue::String("HOME"));
  // The checkbox is stored as the integer 1, while the interval is stored as the string "45".
  EXPECT_EQ(Stored(stored::autoIpChangeCheck), SettingValue::Integer(1));
  EXPECT_EQ(Stored(stored::autoIpChangeInterval), SettingValue::String("45"));
  // Confirming also updates the session and registers the chosen key with the simulated hotkeys.
  EXPECT_EQ(session.preferences.autoIpChangeSeconds, 45);
  EXPECT_EQ(hotkeys.KeyOf(session.hotkeyId), VirtualKey::Home);
}

TEST_F(SettingsWindowTest, WarningIsAMessageBoxAndTheWindowStaysOpen) {
  session.language = kLangEnglish;
  SettingsWindow& w = Open();
  Type(Get<QLineEdit>(C::redialInterval), "");
  SeenMessage seen;
  // This must be set up before the click, because the click does not return until the modal box is
  // answered.
  AnswerNextMessage(&seen);
  Get<QPushButton>(C::okButton)->click();
  EXPECT_EQ(seen.text, "auto redial Interval can not be empty");
  EXPECT_EQ(seen.title, QString::fromStdString(ApplicationTitle(kLangEnglish)));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(Get<QLineEdit>(C::redialInterval)->text(), "");
  // A refused confirm writes nothing to the store.
  EXPECT_FALSE(Stored(stored::redialInterval).has_value());

  Get<QPushButton>(C::cancelButton)->click();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(SettingsWindowTest, UnavailableHotKeyIsExplainedInItsGroup) {
  // The simulated hotkey service reports that no hotkey can be registered.
  hotkeys.SetAvailable(false);
  session.service.ipChangeOffered = true;
  session.language = kLangEnglish;
  Open();
  auto* label = Get<QLabel>(C::hotkeyUnavailableLabel);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), "Hot key unavailable: no X display");
  EXPECT_TRUE(label->toolTip().contains("Wayland"));
  EXPECT_FALSE(Get<QCheckBox>(C::hotkeyCheck)->isVisible());
  EXPECT_FALSE(Get<QComboBox>(C::hotkeyChoice)->isVisible());
  // The explanation label takes the place of the check and the key choice; the browser-clearing
  // option stays.
  EXPECT_TRUE(Get<QCheckBox>(C::hotkeyClearBrowserCheck)->isVisible());
}

}  // namespace
}  // namespace tarvo
