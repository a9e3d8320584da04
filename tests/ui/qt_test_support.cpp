#include "qt_test_support.h"

#include <unistd.h>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tarvo::testing {

QApplication& TestApplication() {
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // Kept until the process ends: the web engine does not survive its application's deletion.
    return new QApplication(argc, argv);
  }();
  return *app;
}

namespace {
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  QPointF local(at);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
}  // namespace

void Click(QWidget* widget, QPoint at, Qt::MouseButton button) {
  SendMouse(widget, QEvent::MouseButtonPress, at, button);
  SendMouse(widget, QEvent::MouseButtonRelease, at, button);
}

void DoubleClick(QWidget* widget, QPoint at) {
  Click(widget, at);
  SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                  key == Qt::Key_Return ? QStringLiteral("\r") : QString());
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

}  // namespace tarvo::testing
