#pragma once
// "Connect to the fastest line" of the main window, its tray menu and the command line: pings
// the lines of the table once with the batch test (unless every line has a result younger than
// a minute), picks the fastest line (lines/fastest_line.h), says which and why, selects it as a
// click on its row does and starts the connect sequence as the connect button does. With no
// line to pick it says why and connects to nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/main_window_controller.h"
#include "lines/batch_speed_test.h"
#include "lines/fastest_line.h"
#include "platform/scheduler.h"
#include "session/session.h"

namespace tarvo {

class FastestLineConnect {
 public:
  // How often the pass is checked for its end.
  static constexpr int kPollMs = 100;
  // Balloon time of the message that names the line picked.
  static constexpr int kBalloonMs = 5000;

  struct Parts {
    Session& session;
    Scheduler& mainThread;
    MainWindowController& window;
    BatchSpeedTest& batch;
  };

  explicit FastestLineConnect(Parts parts);
  FastestLineConnect(const FastestLineConnect&) = delete;
  FastestLineConnect& operator=(const FastestLineConnect&) = delete;

  // The menu entries. Does nothing while a connection is up or being made (the connect button
  // is disabled) and while an earlier choice is still pinging.
  void ConnectToFastestLine();
  // Whether the pass before a choice is under way.
  bool Pinging() const { return pinging_; }
  // The latest choice made.
  const FastestLineChoice& LastChoice() const { return lastChoice_; }

 private:
  bool EveryRowFresh() const;
  void PassTick();
  bool PassDone() const;
  void ChooseAndConnect();
  std::vector<LineMeasurement> Measurements() const;

  Session& session_;
  Scheduler& mainThread_;
  MainWindowController& window_;
  BatchSpeedTest& batch_;
  std::unique_ptr<Timer> passTimer_;

  // The pass under way: the rows when it began and how many verdicts each had by then.
  std::vector<std::shared_ptr<LineRecord>> passRows_;
  std::vector<uint64_t> answersBefore_;
  uint64_t passDeadlineMs_ = 0;
  bool startedBatch_ = false;
  bool pinging_ = false;
  FastestLineChoice lastChoice_;
};

}  // namespace tarvo
