#pragma once
// The two latency tests hooked into the main window: the batch button, the single-test button
// and the table menu's item, tableResort, and the connection to the fastest line. Built once with
// the main window; the speed-test dialog's window attaches itself to dialog()
// (ui/speed_test_dialog.h), and the connection engine and the close reach the batch test through
// batch() (End, Close).
#include <memory>

#include "app/fastest_line_connect.h"
#include "app/main_window_controller.h"
#include "lines/batch_speed_test.h"
#include "lines/single_speed_test.h"
#include "session/app_context.h"

namespace tarvo {

class LatencyTests {
 public:
  // Takes the scheduler and the pinger of `app.platform`. `mainView` is the main window;
  // `mainWindowOrigin` gives its top-left corner on the screen.
  LatencyTests(AppContext& app, MainWindowController& window, WindowView& mainView,
               SingleSpeedTest::WindowOrigin mainWindowOrigin,
               BatchSpeedTest::Options batchOptions = {});
  // Unhooks the buttons and tableResort, then ends the batch test as the close does: the pinger
  // stays interrupted.
  ~LatencyTests();
  LatencyTests(const LatencyTests&) = delete;
  LatencyTests& operator=(const LatencyTests&) = delete;

  BatchSpeedTest& batch() { return batch_; }
  SingleSpeedTest& single() { return single_; }
  SpeedTestDialogController& dialog() { return dialog_; }
  FastestLineConnect& fastest() { return fastest_; }

 private:
  MainWindowController& window_;
  SpeedTestDialogController dialog_;
  SingleSpeedTest single_;
  BatchSpeedTest batch_;  // destroyed before the single test, interrupting the pings it waits for
  FastestLineConnect fastest_;
};

}  // namespace tarvo
