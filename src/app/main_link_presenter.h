#pragma once
// The main window's side of the connection engine: the line, protocol and route mode its
// controls have chosen become the engine's connect requests, and what the engine reports
// becomes the window's labels, enabled controls, messages, balloons and tray caption.
//
//   MainLinkPresenter presenter(main, mainView, endBatchTest);
//   VpnEngine engine({app, presenter, presenter, routes, service, checks});
//   presenter.Attach(engine);  // the window's connect, disconnect and IP change now reach it
#include <functional>
#include <memory>
#include <string>

#include "app/main_window_controller.h"
#include "views/views.h"
#include "vpn/link_observer.h"
#include "vpn/vpn_engine.h"

namespace tarvo {

class MainLinkPresenter : public LinkObserver, public LineChooser {
 public:
  static constexpr int kBalloonTimeoutMs = 10000;

  // `endBatchTest` ends a running batch latency test (its threads) when a link is announced; it
  // may be empty.
  MainLinkPresenter(MainWindowController& main, MainView& view,
                    std::function<void()> endBatchTest = {});
  ~MainLinkPresenter() override;
  MainLinkPresenter(const MainLinkPresenter&) = delete;
  MainLinkPresenter& operator=(const MainLinkPresenter&) = delete;

  // Puts `engine` behind the window's connect, disconnect and IP-change controls and the link's
  // client address, and lets its counters rest while the window is hidden; until Detach.
  void Attach(VpnEngine& engine);
  void Detach();

  // LineChooser
  ConnectRequest ChosenLine() override;
  std::weak_ptr<LineRecord> FocusLineTable() override;
  std::shared_ptr<LineRecord> ChooseRowAfter(const LineRecord* current) override;

  // LinkObserver
  void StageChanged(LinkStage stage) override;
  void ShowStatus(const std::string& text) override;
  void HighlightStatus() override;
  void ShowNote(const std::string& text) override;
  void ShowLine(const std::string& text) override;
  void ShowTraffic(const std::string& text) override;
  void ClearTraffic() override;
  void DimLinkTexts() override;
  void ShowMessage(MessageIcon icon, const std::string& text) override;
  void ShowBalloon(const std::string& title, const std::string& text) override;
  void LinkAnnounced(const std::string& balloon) override;

 private:
  void EndBatchTest();

  MainWindowController& main_;
  MainView& view_;
  std::function<void()> endBatchTest_;
  VpnEngine* engine_ = nullptr;
  RestingTimer* countersTimer_ = nullptr;  // the engine's, resting while the window is hidden
};

}  // namespace tarvo
