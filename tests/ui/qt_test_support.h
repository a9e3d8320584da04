#pragma once
// Qt for the widget tests: one application for the whole test program (the offscreen platform
// unless a display is chosen, the web engine's sandbox off as root, the pages program of this
// build), its home and data folders in
// a temporary folder so that every file the client and its web engine write lands there, and
// synthetic mouse and key input.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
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

// The first visible top-level window of type W (modal ones included, on every platform), or null.
template <typename W>
W* VisibleWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<W*>(window); found && found->isVisible()) return found;
  return nullptr;
}

// Runs `act` once on the first window of type W to show while the returned timer lives (a modal
// dialog's own event loop runs it).
template <typename W>
std::unique_ptr<QTimer> OnWindow(std::function<void(W&)> act) {
  constexpr int kPollMs = 20;
  auto timer = std::make_unique<QTimer>();
  QTimer* poll = timer.get();
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (W* window = VisibleWindow<W>()) {
      poll->stop();
      act(*window);
    }
  });
  timer->start(kPollMs);
  return timer;
}

// Closes every message box that opens while it lives, remembering its text.
class MessageBoxCloser {
 public:
  MessageBoxCloser();
  std::vector<std::string> texts;
  std::vector<Qt::TextFormat> formats;  // of each box, in the same order

 private:
  QTimer timer_;
};

// True when process `pid` has ended, also when it waits for its parent to collect it.
bool ProcessEnded(qint64 pid);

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
