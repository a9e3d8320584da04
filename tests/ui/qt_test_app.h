#pragma once
// One QApplication for the widget tests, on the offscreen platform unless a display is chosen,
// with its home and data folders in a temporary folder, so that every file the client and its
// web engine write lands there.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::testing {

// Creates the application at the first call.
QApplication& TestApp();
// The folder that HOME and the XDG folders point into.
const std::filesystem::path& TestHome();

// Closes every message box that opens while it lives, remembering its text.
class MessageBoxCloser {
 public:
  MessageBoxCloser();
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

// Runs the event loop until `done` is true or `ms` pass; true when `done` became true.
template <typename Predicate>
bool WaitFor(Predicate done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace tarvo::testing
