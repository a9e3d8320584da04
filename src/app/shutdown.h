#pragma once
// Closing the main window ends the program. While a line is connected the close is confirmed
// first (No minimises the window and keeps everything). Then the restore runs once, in this
// order:
//   1. after a successful login, the line and game selection saved per machine;
//   2. the IP-change hot key released;
//   3. a running batch latency test ended;
//   4. the link hung up and its phone-book entry deleted (pppd takes its own default route
//      with it);
//   5. the game, bypass and server routes the client added deleted, and the default routes the
//      lock deleted put back exactly as they were; then whatever the journal of changes still
//      holds (a route refused a moment ago, or what an earlier killed run left) given back
//      from it, then the network lock's firewall table removed and every link's name servers
//      put back as they were before the client changed them;
//   6. the tray icon off;
//   7. stale "delroute.bat" and "route.bat" copies removed from the program folder;
//   8. the dial-up components freed.
// Every error is ignored: the sequence always reaches its end, after which the front end ends
// the process with exit code 0. The same sequence runs when the process is asked to end by
// SIGTERM, SIGINT or SIGHUP.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_controller.h"
#include "net/route_journal.h"
#include "net/route_steps.h"
#include "platform/settings_store.h"
#include "session/session.h"

namespace tarvo {

// The steps other parts own. Any may be empty.
struct ShutdownSteps {
  std::function<void()> stopLinkTimers;        // the connection engine's timers
  std::function<void()> releaseHotkey;         // the IP-change hot key
  std::function<void()> endBatchTest;          // the batch latency test, for good
  std::function<void()> hangUpAndDeleteEntry;  // the link and its phone-book entry
  std::function<void()> freeDialer;            // the dial-up components
  // What the journals still hold given back (routes, the lock's firewall table, name servers);
  // empty: the route journal alone.
  std::function<void()> giveBackFromJournals;
};

class Shutdown {
 public:
  // `journal` (may be null) is the one `routes` keeps.
  Shutdown(Session& session, SettingsStore& settings, RouteSteps& routes, RouteJournal* journal,
           MainWindowController& main, ShutdownSteps steps);

  // The close request: true when the window may close. While connected a Yes/No question
  // decides; No minimises the main window.
  bool MayClose();
  // Steps 1 to 11, the first time only; later calls do nothing.
  void RestoreSequence();
  bool Done() const { return done_; }

  // The selection values the close stores, by value name.
  using SelectionValues = std::vector<std::pair<std::string, std::string>>;
  // Where they come from: the main window's selection unless another front end chose (the
  // command line's connect); empty gives them back to the window.
  void UseSelectionValues(std::function<SelectionValues()> values) {
    selectionValues_ = std::move(values);
  }

  // The stale batch files removed from the program folder.
  static constexpr const char* kStaleFiles[] = {"delroute.bat", "route.bat"};

 private:
  void SaveSelection();
  void RemoveStaleFiles();

  Session& session_;
  SettingsStore& settings_;
  RouteSteps& routes_;
  RouteJournal* journal_;
  MainWindowController& main_;
  ShutdownSteps steps_;
  std::function<SelectionValues()> selectionValues_;
  bool done_ = false;
};

}  // namespace tarvo
