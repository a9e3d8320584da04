/*
 * Shared helpers for the widget tests: a temporary home that is deleted at program exit, and the
 * one QApplication, set up through environment variables before it is created. It also provides
 * synthetic mouse and key input sent straight to widgets, a message box closer and a check that a
 * process has ended. TestApplication calls TestHome first, so the folder exists before HOME and
 * the XDG variables point into it.
 */
#include "qt_test_support.h"

#include <signal.h>
#include <unistd.h>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ui/page_view.h"
#include "ui/qt_views.h"

namespace tarvo::testing {

namespace {

std::filesystem::path MakeHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-ui-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The buttons state is the button itself while pressing and NoButton on release, as after letting
// go of a real mouse. The local and global positions come from the same point.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  QPointF local(at);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

const std::filesystem::path& TestHome() {
  // Removed when the test program ends, with everything the client and its web engine wrote.
  struct Home {
    std::filesystem::path path = MakeHome();
    // The static Home's destructor runs at normal program exit and deletes the folder with all its
    // contents. Errors are ignored so that exit does not throw.
    ~Home() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Home home;
  return home.path;
}

QApplication& TestApplication() {
  static QApplication* app = [] {
    const std::filesystem::path& home = TestHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Variables set with overwrite flag 0 keep any value the person running the tests already set.
    // The folder variables use 1 and always point into the test home.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("TARVO_USER_CONFIG_DIR", (home / "config" / "tarvovpnclient").c_str(), 1);
    ::setenv("TARVO_MACHINE_CONFIG_DIR", (home / "machine").c_str(), 1);
    ::setenv("TARVO_RUNTIME_DIR", (home / "run").c_str(), 1);
    // No session bus: the secret store finds no service at once, and none is started for it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // Kept until the process ends: the web engine does not survive its application's deletion.
    auto* made = new QApplication(argc, argv);
    // This runs inside the same one-time initializer, after the application is built, so it
    // happens once.
    PagesProcess::UseProgram(TARVO_PAGES_PROGRAM);
    return made;
  }();
  return *app;
}

void Click(QWidget* widget, QPoint at, Qt::MouseButton button) {
  SendMouse(widget, QEvent::MouseButtonPress, at, button);
  SendMouse(widget, QEvent::MouseButtonRelease, at, button);
}

// Follows the order a real double click produces: press, release, double-click event, release.
void DoubleClick(QWidget* widget, QPoint at) {
  Click(widget, at);
  SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// Return carries "\r" as its text, so widgets that read the text rather than the key code see
// Enter. Other keys send no text.
void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                  key == Qt::Key_Return ? QStringLiteral("\r") : QString());
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Sends only presses, with key code 0 and each character as text, which is enough for widgets that
// insert the event's text. No releases are sent.
void Type(QWidget* widget, const std::string& text) {
  for (QChar c : ToQString(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

MessageBoxCloser::MessageBoxCloser() {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Every 20 ms, a visible message box has its text and text format recorded and is then closed
    // with Ok.
    if (auto* box = VisibleWindow<QMessageBox>()) {
      texts.push_back(ToStdString(box->text()));
      formats.push_back(box->textFormat());
      box->done(QMessageBox::Ok);
    }
  });
  timer_.start();
}

// kill with signal 0 only probes: a nonzero return counts as ended. Otherwise the state letter
// after the last ')' in /proc/<pid>/stat is read; "1234 (pages) Z 1 ..." is a zombie, which counts
// as ended though not yet reaped. An unreadable stat file leaves the line empty, no ')' is found,
// and that also counts as ended.
bool ProcessEnded(qint64 pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t end = line.rfind(')');
  return end == std::string::npos || line.compare(end, 4, ") Z ") == 0;
}

}  // namespace tarvo::testing
