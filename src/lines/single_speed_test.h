#pragma once
// The single latency test: seven pings to the line selected in the line list, one after the
// other, each listed in the speed-test dialog as its reply comes. Each ping runs off the main
// thread and its reply comes back to the main thread, so the windows stay responsive; the
// single-test button `singleTestButton` is disabled until the series ends.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pinger.h"
#include "platform/scheduler.h"
#include "session/session.h"
#include "util/scramble.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// The controls of the speed-test dialog.
enum class SpeedTestControl {
  window,       // the dialog: caption = title
  replyList,    // items = the reply lines
  retryButton,  // retry
  lossLabel,    // caption = the loss of the series so far
  kCount
};

// A window's top-left corner on the screen.
struct WindowPoint {
  int left = 0;
  int top = 0;
  bool operator==(const WindowPoint&) const = default;
};

class SpeedTestDialogView : public WindowView {
 public:
  // Shows the dialog without blocking the main window, its top-left corner at `at`; brings it
  // to the front when it is shown already.
  virtual void ShowAt(WindowPoint at) = 0;
};

// The dialog's line for one reply of the single test (`ICMPReply`): "<name>:  time<1 ms",
// "<name>:  time=<t> ms", or "Request timed out." once the reply took 1000 ms or more or none came.
std::string ReplyLine(const std::string& lineName, const PingResult& reply);
// Whether a reply of the single test counts as lost: none came, or it took 1000 ms or more.
bool SingleReplyLost(const PingResult& reply);
// The dialog's loss line: "Loss: 14% (1/7)" / "丢包率：14% (1/7)"; "NA" before the first reply.
std::string SingleTestLossText(int32_t sent, int32_t lost, int langMode);

// The speed-test dialog: title, list of reply lines, retry button.
class SpeedTestDialogController {
 public:
  static constexpr int kClientWidth = 254;
  static constexpr int kClientHeight = 205;

  explicit SpeedTestDialogController(const Session& session);

  WindowState<SpeedTestControl>& state() { return state_; }
  const WindowState<SpeedTestControl>& state() const { return state_; }
  // The window that shows the dialog (null: none); without one the dialog's state still changes.
  void SetView(SpeedTestDialogView* view) { view_ = view; }
  // What the retry button runs after clearing the list.
  void SetRetry(std::function<void()> retry) { retry_ = std::move(retry); }

  // Captions in the interface language, then shown at `at`.
  void Show(WindowPoint at);
  WindowPoint Position() const { return position_; }
  bool Shown() const { return shown_; }
  void ClearList();
  // One reply: adds its line, named after the line list's text up to its first comma.
  void ICMPReply(const PingResult& reply, const std::string& lineListText);
  // The loss line of the series so far.
  void ShowLoss(int32_t sent, int32_t lost);
  // The retry button: the list is cleared and a new series runs.
  void Retry();

 private:
  const Session& session_;
  WindowState<SpeedTestControl> state_;
  SpeedTestDialogView* view_ = nullptr;
  std::function<void()> retry_;
  WindowPoint position_;
  bool shown_ = false;
};

// Runs pings one after the other on a thread of its own; each result is handed to the main
// thread. Destroying it waits for the ping in flight.
class BackgroundPinger {
 public:
  using Reply = std::function<void(const PingResult&)>;

  BackgroundPinger(Pinger& pinger, Scheduler& mainThread);
  ~BackgroundPinger();
  BackgroundPinger(const BackgroundPinger&) = delete;
  BackgroundPinger& operator=(const BackgroundPinger&) = delete;

  // Queues `request` behind the ones before it; `reply` runs on the main thread with its result,
  // unless this object is gone by then.
  void Ping(PingRequest request, Reply reply);

 private:
  struct Job {
    PingRequest request;
    Reply reply;
  };
  void Run();

  Pinger& pinger_;
  Scheduler& mainThread_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
  std::shared_ptr<BackgroundPinger*> alive_ = std::make_shared<BackgroundPinger*>(this);
};

class SingleSpeedTest {
 public:
  static constexpr int kPingCount = 7;
  // Where the dialog opens, from the main window's top-left corner.
  static constexpr WindowPoint kDialogOffset{300, 20};

  using WindowOrigin = std::function<WindowPoint()>;

  // What the test works on; everything outlives the test.
  struct Parts {
    Session& session;
    Scheduler& mainThread;
    Pinger& pinger;
    WindowState<MainControl>& state;  // singleTestButton, areaList, lineList
    WindowView& view;                 // the main window
    SpeedTestDialogController& dialog;
    const ScrambleScheme& scramble;
    WindowOrigin mainWindowOrigin;  // the main window's top-left corner
  };

  explicit SingleSpeedTest(Parts parts);

  // The single-test button, the table menu's item and the dialog's retry. A series still
  // running is dropped (its reply in flight is not listed) and a new one starts.
  void TestChosenLine();
  bool Running() const { return running_; }

 private:
  void SendNext();
  void Replied(uint64_t series, const PingResult& reply);
  void Finish();

  Session& session_;
  WindowState<MainControl>& state_;
  WindowView& view_;
  SpeedTestDialogController& dialog_;
  const ScrambleScheme& scramble_;
  WindowOrigin mainWindowOrigin_;
  BackgroundPinger pings_;
  std::string address_;
  uint64_t series_ = 0;  // the series whose replies are listed
  int sent_ = 0;
  int32_t answered_ = 0;  // replies listed in this series
  int32_t lost_ = 0;      // of them, those listed as timed out
  bool running_ = false;
};

}  // namespace tarvo
