/*
 * Connects the single latency test with its dialog, the batch test and the fastest-line connect to
 * the main window. The constructor gives each of them its parts from the app context and the
 * window, then installs them as the window's operations and as the Timer1 handler. The destructor
 * removes every one of those callbacks again. The fastest-line connect is built on the batch test
 * instance.
 */
#include "lines/latency_tests.h"

namespace tarvo {

LatencyTests::LatencyTests(AppContext& app, MainWindowController& window, WindowView& mainView,
                           SingleSpeedTest::WindowOrigin mainWindowOrigin,
                           BatchSpeedTest::Options batchOptions)
    : window_(window),
      dialog_(app.session),
      single_(SingleSpeedTest::Parts{app.session, *app.platform.scheduler, *app.platform.pinger,
                                     window.state(), mainView, dialog_, app.deployment.scramble,
                                     std::move(mainWindowOrigin)}),
      batch_(BatchSpeedTest::Parts{app.session, *app.platform.scheduler, *app.platform.pinger,
                                   window.state(), window.table(), window.timer(MainTimer::Timer1),
                                   mainView},
             batchOptions),
      fastest_(FastestLineConnect::Parts{app.session, *app.platform.scheduler, window, batch_}) {
  // The dialog's retry starts the same single test as the window's single-test operation.
  dialog_.SetRetry([this] { single_.cesuClick(); });
  MainOperations& operations = window.operations();
  operations.batchSpeedTest = [this] { batch_.btn_speedClick(); };
  operations.singleSpeedTest = [this] { single_.cesuClick(); };
  operations.connectToFastestLine = [this] { fastest_.ConnectToFastestLine(); };
  window.SetTimerHandler(MainTimer::Timer1, [this] { batch_.Timer1Timer(); });
}

// Every installed lambda captures this, so each is cleared before the object goes away and the
// window can no longer call into it.
LatencyTests::~LatencyTests() {
  MainOperations& operations = window_.operations();
  operations.batchSpeedTest = nullptr;
  operations.singleSpeedTest = nullptr;
  operations.connectToFastestLine = nullptr;
  window_.SetTimerHandler(MainTimer::Timer1, nullptr);
  // Stopping the timer as well keeps Timer1 from firing once its handler has been removed.
  window_.timer(MainTimer::Timer1).Stop();
}

}  // namespace tarvo
