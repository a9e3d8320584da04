#pragma once
// Qt for the widget tests: one application for the whole test program (the offscreen platform
// unless a display is chosen, the web engine's sandbox off as root), its home and data folders in
// a temporary folder so that every file the client and its web engine write lands there, and
// synthetic mouse and key input.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::testing {

// The application, created on first use.
QApplication& TestApplication();
// The folder that HOME and the XDG folders point into.
const std::filesystem::path& TestHome();

void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void DoubleClick(QWidget* widget, QPoint at);
void PressKey(QWidget* widget, int key);
// Types `text` into `widget` as key presses.
void Type(QWidget* widget, const std::string& text);

// Closes every message box that opens while it lives, remembering its text.
class MessageBoxCloser {
 public:
  MessageBoxCloser();
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns `done()`.
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace tarvo::testing
