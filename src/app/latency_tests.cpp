/*
 * Builds the main window's latency tests and wires them into it. The constructor creates the
 * dialog controller, the single and batch tests and the fastest-line connect, then points the
 * window's operations and its tableResort timer at them. The destructor undoes that wiring.
 */
#include "app/latency_tests.h"

namespace tarvo {

// Members are built in declaration order, so batch_ already exists when fastest_ takes a reference
// to it.
LatencyTests::LatencyTests(AppContext& app, MainWindowController& window, WindowView& mainView,
                           SingleSpeedTest::WindowOrigin mainWindowOrigin,
                           BatchSpeedTest::Options batchOptions)
    : window_(window),
      dialog_(app.session),
      single_(SingleSpeedTest::Parts{app.session, *app.platform.scheduler, *app.platform.pinger,
                                     window.state(), mainView, dialog_, app.deployment.scramble,
                                     std::move(mainWindowOrigin)}),
      batch_(BatchSpeedTest::Parts{app.session, *app.platform.scheduler, *app.platform.pinger,
                                   window.state(), window.table(),
                                   window.timer(MainTimer::tableResort), mainView},
             batchOptions),
      fastest_(FastestLineConnect::Parts{app.session, *app.platform.scheduler, window, batch_}) {
  dialog_.SetRetry([this] { single_.TestChosenLine(); });
  MainOperations& operations = window.operations();
  operations.batchSpeedTest = [this] { batch_.ToggleBatchTest(); };
  operations.singleSpeedTest = [this] { single_.TestChosenLine(); };
  operations.connectToFastestLine = [this] { fastest_.ConnectToFastestLine(); };
  window.SetTimerHandler(MainTimer::tableResort, [this] { batch_.ResortTable(); });
}

// Clears every callback the constructor installed, so the window cannot call into members being
// destroyed, and then stops tableResort.
LatencyTests::~LatencyTests() {
  MainOperations& operations = window_.operations();
  operations.batchSpeedTest = nullptr;
  operations.singleSpeedTest = nullptr;
  operations.connectToFastestLine = nullptr;
  window_.SetTimerHandler(MainTimer::tableResort, nullptr);
  window_.timer(MainTimer::tableResort).Stop();
}

}  // namespace tarvo
