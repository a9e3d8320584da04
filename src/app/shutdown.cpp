#include "app/shutdown.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "net/network_lock.h"
#include "platform/registry.h"
#include "protocol/texts.h"
#include "session/stored_values.h"
#include "util/ignoring_errors.h"

namespace tarvo {

namespace {
// A step another part owns; it may be empty.
void RunStep(const std::function<void()>& step) {
  if (step) IgnoringErrors(step);
}
}  // namespace

Shutdown::Shutdown(Session& session, SettingsStore& settings, RouteSteps& routes,
                   RouteJournal* journal, MainWindowController& main, ShutdownSteps steps)
    : session_(session),
      settings_(settings),
      routes_(routes),
      journal_(journal),
      main_(main),
      steps_(std::move(steps)) {}

bool Shutdown::MayClose() {
  if (!session_.link.connected) return true;
  bool close = main_.view().AskYesNo(
      PickText(session_.language, "Network is connected, are you sure you want to close it?",
               "VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"));
  if (!close) main_.view().MinimizeToTray();
  return close;
}

void Shutdown::RestoreSequence() {
  if (done_) return;
  done_ = true;
  // No timer handler runs in the middle of the restore (a redial while the link is hung up).
  for (const MainTimerEntry& timer : kMainTimers) main_.timer(timer.id).Stop();
  RunStep(steps_.stopLinkTimers);
  if (session_.account.loggedIn) SaveSelection();
  RunStep(steps_.releaseHotkey);
  session_.lines.speedTestRunning = false;
  RunStep(steps_.endBatchTest);
  // The link goes first: pppd takes its own default route away (and gives back one it
  // replaced), so the default routes the lock deleted can come back exactly as they were.
  RunStep(steps_.hangUpAndDeleteEntry);
  GiveRoutesBackAtExit(routes_, session_);
  // Whatever the steps could not give back, and what an earlier killed run left, from the
  // journal.
  if (steps_.giveBackFromJournals)
    RunStep(steps_.giveBackFromJournals);
  else if (journal_)
    IgnoringErrors([&] { journal_->GiveBack(routes_); });
  main_.state().SetEnabled(MainControl::trayIcon, false);
  RemoveStaleFiles();
  RunStep(steps_.freeDialer);
}

void Shutdown::SaveSelection() {
  try {
    Registry registry(settings_, SettingsRoot::LocalMachine);
    if (!registry.OpenKey(kMachineSettingsKey, true)) return;
    const SelectionValues values = selectionValues_ ? selectionValues_() : main_.SelectionValues();
    for (const auto& [name, text] : values) {
      registry.SelectValue(name);
      registry.WriteStr(text);
    }
  } catch (const std::exception&) {
  }
}

void Shutdown::RemoveStaleFiles() {
  if (session_.programFolder.empty()) return;
  for (const char* name : kStaleFiles) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(session_.programFolder) / name, ignored);
  }
}

}  // namespace tarvo
