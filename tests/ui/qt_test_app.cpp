/*
 * Gives the widget tests one temporary home folder and one QApplication. HOME, the XDG folders and
 * the client's config variables point into that home before the application exists. A timer closes
 * modal message boxes as they appear.
 */
#include "qt_test_app.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <cstdlib>

#include "ui/qt_views.h"

namespace tarvo::testing {

namespace {

std::filesystem::path MakeHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-ui-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates the folder; a failure aborts the whole test
  // program.
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace

const std::filesystem::path& TestHome() {
  static const std::filesystem::path home = MakeHome();
  return home;
}

QApplication& TestApp() {
  static QApplication* app = [] {
    const std::filesystem::path& home = TestHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The web engine sandbox is turned off only when running as root, overwriting any value
    // already set.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("TARVO_USER_CONFIG_DIR", (home / "config" / "tarvovpnclient").c_str(), 1);
    ::setenv("TARVO_MACHINE_CONFIG_DIR", (home / "machine").c_str(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

MessageBoxCloser::MessageBoxCloser() {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Every 20 ms, a modal message box has its text recorded and is closed with Ok.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      texts.push_back(ToStdString(box->text()));
      box->done(QMessageBox::Ok);
    }
  });
  timer_.start();
}

}  // namespace tarvo::testing
