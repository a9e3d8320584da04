#pragma once
// What the connection engine asks of whoever shows it, the main window or the command line:
// where its connects take their line from (LineChooser), and what it reports as a link comes and
// goes (LinkObserver). Texts arrive in the interface language.
#include <memory>
#include <string>
#include <vector>

#include "views/views.h"
#include "vpn/connect_request.h"

namespace tarvo {

// Which ways in and out of a link the controls offer.
enum class LinkStage {
  Busy,                // a connect runs: nothing starts another one; the disconnect is offered
  DialStarted,         // the dial runs: the connect is not offered either
  Up,                  // the link is up: no latency tests, no other line; the disconnect offered
  Idle,                // no link: everything but the disconnect is offered
  IdleRouteSetLocked,  // no link, but the route set stays as it is until the next connect
};

class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  virtual void StageChanged(LinkStage stage) = 0;
  // The link's status line, and its colour when the link's state is to stand out.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void HighlightStatus() = 0;
  // The status bar's message.
  virtual void ShowNote(const std::string& text) = 0;
  // The line being dialled or up ("Line:" and its name).
  virtual void ShowLine(const std::string& text) = 0;
  // The counters and the time online; the link's texts stand out.
  virtual void ShowTraffic(const std::string& text) = 0;
  // A new dial: no counters until the first reading.
  virtual void ClearTraffic() = 0;
  // The link ended: its line and counters no longer stand out.
  virtual void DimLinkTexts() = 0;
  // A message the user must acknowledge; returns when it has been.
  virtual void ShowMessage(MessageIcon icon, const std::string& text) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
  // The link has been up for a moment: announce it (`balloon` names the user and the service's
  // greeting) and end what a link ends (a running batch latency test).
  virtual void LinkAnnounced(const std::string& balloon) = 0;
};

// Reports to several observers, in the order they were added.
class LinkObservers : public LinkObserver {
 public:
  void Add(LinkObserver& observer);
  void Remove(LinkObserver& observer);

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
  std::vector<LinkObserver*> observers_;
};

class LineChooser {
 public:
  virtual ~LineChooser() = default;
  // The line chosen now and how to reach it. With no line chosen, `line` is empty and the place
  // to choose one has the focus.
  virtual ConnectRequest ChosenLine() = 0;
  // The one-key IP change starts from the line table: the table takes the focus; its row in
  // focus.
  virtual std::weak_ptr<LineRecord> FocusLineTable() = 0;
  // The IP change moves the choice on to the row after `current`; that row, or none (nothing
  // changes) when the table has no other row.
  virtual std::shared_ptr<LineRecord> ChooseRowAfter(const LineRecord* current) = 0;
};

}  // namespace tarvo
