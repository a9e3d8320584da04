#pragma once
// Qt for widget tests: one application for the whole test program (offscreen platform, the web
// engine's sandbox off as root), and synthetic mouse and key input.
#include <QApplication>
#include <QWidget>

namespace tarvo::testing {

// The application, created on first use.
QApplication& TestApplication();

void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void DoubleClick(QWidget* widget, QPoint at);
void PressKey(QWidget* widget, int key);
// Runs the event loop until `done` holds or `timeoutMs` has passed; returns `done()`.
template <typename Done>
bool WaitFor(Done done, int timeoutMs);

}  // namespace tarvo::testing

#include <QElapsedTimer>

template <typename Done>
bool tarvo::testing::WaitFor(Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}
