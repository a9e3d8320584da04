/*
 * Links the main window and a VpnEngine in both directions. Attach stores lambdas that call the
 * engine in the window's operations and lets the engine's traffic timer rest while the window is
 * hidden; Detach, which the destructor also runs, undoes both. As a LineChooser it reads the
 * chosen line, protocol and route from the window state. As a LinkObserver it turns link stages
 * and texts into enabled controls, captions, colours, messages and balloons.
 */
#include "app/main_link_presenter.h"

#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

namespace {

using C = MainControl;

// Controls that only the idle stages offer, besides the route-set list.
constexpr MainControl kIdleOnlyControls[] = {
    C::batchTestButton,  C::lineTable,        C::lineList,         C::areaList,
    C::connectButton,    C::pptpModeRadio,    C::l2tpModeRadio,    C::singleTestButton,
    C::lineSearchText,   C::lineSearchButton, C::chooseGameButton,
};

}  // namespace

MainLinkPresenter::MainLinkPresenter(MainWindowController& main, MainView& view,
                                     std::function<void()> endBatchTest)
    : main_(main), view_(view), endBatchTest_(std::move(endBatchTest)) {}

// Detaching here means no engine stays hooked into the window's operations once the presenter is
// gone.
MainLinkPresenter::~MainLinkPresenter() {
  Detach();
}

// Detaches any earlier engine first, so attaching twice leaves only the newest one hooked up. The
// lambdas hold `engine` by reference, so it must outlive the attachment.
void MainLinkPresenter::Attach(VpnEngine& engine) {
  Detach();
  engine_ = &engine;
  countersTimer_ = &engine.trafficTimer();
  MainOperations& operations = main_.operations();
  operations.connect = [&engine] { engine.Connect(); };
  operations.disconnect = [&engine] { engine.Disconnect(); };
  operations.changeLine = [&engine] { engine.ChangeLine(); };
  operations.linkClientAddress = [&engine] { return engine.LinkClientAddress(); };
  // RestWhileHidden also puts the timer to rest at once when the window is already hidden.
  main_.RestWhileHidden(*countersTimer_);
}

void MainLinkPresenter::Detach() {
  // With no engine attached there is nothing to undo, so repeated calls do nothing.
  if (!engine_) return;
  MainOperations& operations = main_.operations();
  operations.connect = nullptr;
  operations.disconnect = nullptr;
  operations.changeLine = nullptr;
  operations.linkClientAddress = nullptr;
  // From here on, the counters timer is no longer rested or woken along with the window.
  main_.StopRestingWhileHidden(*countersTimer_);
  engine_ = nullptr;
  countersTimer_ = nullptr;
}

// ---- The line the controls have chosen ------------------------------------------------------

ConnectRequest MainLinkPresenter::ChosenLine() {
  const WindowState<MainControl>& state = main_.state();
  ConnectRequest request;
  request.tableRow = main_.table().Focused();
  request.line = state.Text(C::lineList);
  // A blank or whitespace-only line name moves focus to the line list and returns a request with
  // only the table row and line text set; the other fields keep their defaults.
  if (Trim(request.line).empty()) {
    view_.SetFocus(static_cast<int>(C::lineList));
    return request;
  }
  request.area = state.Text(C::areaList);
  // Any state other than the L2TP radio being checked means PPTP.
  request.protocol = state.Checked(C::l2tpModeRadio) ? TunnelProtocol::L2tp : TunnelProtocol::Pptp;
  request.routeMode = main_.CurrentRouteMode();
  request.routeSet = state.Text(C::routeSetList);
  return request;
}

std::weak_ptr<LineRecord> MainLinkPresenter::FocusLineTable() {
  view_.SetFocus(static_cast<int>(C::lineTable));
  return main_.table().Focused();
}

std::shared_ptr<LineRecord> MainLinkPresenter::ChooseRowAfter(const LineRecord* current) {
  LineTable& table = main_.table();
  if (table.RowCount() == 1) return nullptr;  // the one line is dialled again
  // After the last row comes the first; an empty table leaves the line list as it is.
  std::shared_ptr<LineRecord> next = table.RowAfter(current);
  // When RowAfter finds no row, the focus and the line list stay as they were.
  if (!next) return nullptr;
  table.SetFocused(next);
  main_.selection().SelectLine(next->name, false);
  return next;
}

// ---- What the engine reports ----------------------------------------------------------------

void MainLinkPresenter::StageChanged(LinkStage stage) {
  WindowState<MainControl>& state = main_.state();
  // Each stage sets only the controls listed under it; controls it does not name keep whatever an
  // earlier stage left.
  switch (stage) {
    case LinkStage::Busy:
      for (MainControl control : kIdleOnlyControls) state.SetEnabled(control, false);
      state.SetEnabled(C::routeSetList, false);
      state.SetEnabled(C::disconnectButton, true);
      break;
    case LinkStage::DialStarted:
      state.SetEnabled(C::connectButton, false);
      break;
    // Up greys only the batch button and the table and allows disconnecting; the other idle-only
    // controls keep what Busy set.
    case LinkStage::Up:
      state.SetEnabled(C::batchTestButton, false);
      state.SetEnabled(C::lineTable, false);
      state.SetEnabled(C::disconnectButton, true);
      break;
    case LinkStage::Idle:
    case LinkStage::IdleRouteSetLocked:
      for (MainControl control : kIdleOnlyControls) state.SetEnabled(control, true);
      // IdleRouteSetLocked turns everything back on except the route-set list.
      state.SetEnabled(C::routeSetList, stage == LinkStage::Idle);
      state.SetEnabled(C::disconnectButton, false);
      break;
  }
}

void MainLinkPresenter::ShowStatus(const std::string& text) {
  main_.state().SetCaption(C::linkStatusLabel, text);
}

void MainLinkPresenter::HighlightStatus() {
  main_.state().SetFontColor(C::linkStatusLabel, FontColor::Red);
}

void MainLinkPresenter::ShowNote(const std::string& text) {
  main_.state().SetCaption(C::statusBarMessage, text);
}

void MainLinkPresenter::ShowLine(const std::string& text) {
  main_.state().SetCaption(C::linkLineLabel, text);
}

void MainLinkPresenter::ShowTraffic(const std::string& text) {
  WindowState<MainControl>& state = main_.state();
  state.SetCaption(C::statusBarTraffic, text);
  state.SetCaption(C::linkTrafficLabel, text);
  state.SetFontColor(C::linkTrafficLabel, FontColor::Red);
  // A traffic update also turns the status and line labels red. DimLinkTexts later resets the line
  // and traffic labels but leaves the status label's colour.
  state.SetFontColor(C::linkStatusLabel, FontColor::Red);
  state.SetFontColor(C::linkLineLabel, FontColor::Red);
}

void MainLinkPresenter::ClearTraffic() {
  main_.state().SetCaption(C::linkTrafficLabel, "");
}

void MainLinkPresenter::DimLinkTexts() {
  main_.state().SetFontColor(C::linkLineLabel, FontColor::WindowText);
  main_.state().SetFontColor(C::linkTrafficLabel, FontColor::WindowText);
}

void MainLinkPresenter::ShowMessage(MessageIcon icon, const std::string& text) {
  view_.ShowMessage(icon, text);
}

void MainLinkPresenter::ShowBalloon(const std::string& title, const std::string& text) {
  view_.ShowBalloon(title, text, kBalloonTimeoutMs);
}

// The tray hint becomes the window caption and the balloon is titled with it; the batch test is
// ended last.
void MainLinkPresenter::LinkAnnounced(const std::string& balloon) {
  if (main_.session().preferences.minimizeOnConnect) view_.MinimizeToTray();
  WindowState<MainControl>& state = main_.state();
  const std::string caption = state.Caption(C::window);
  state.SetCaption(C::trayIcon, caption);
  view_.ShowBalloon(caption, balloon, kBalloonTimeoutMs);
  EndBatchTest();
}

// Clears the session's running flag and resets the button caption in the current language ("Bat
// Speed" in English), then runs the callback if one was given and stops the resort timer.
void MainLinkPresenter::EndBatchTest() {
  Session& session = main_.session();
  session.lines.speedTestRunning = false;
  main_.state().SetCaption(C::batchTestButton, PickText(session.language, "Bat Speed", "批量测速"));
  if (endBatchTest_) endBatchTest_();
  main_.timer(MainTimer::tableResort).Stop();
}

}  // namespace tarvo
