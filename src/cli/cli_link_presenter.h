#pragma once
// The command line's side of the connection engine: the link's status and its counters printed
// as they change, and whether the connect attempt has ended without a link. The line itself is
// chosen from the catalogue as the options name it (cli_line_chooser.h).
#include <ostream>
#include <string>

#include "vpn/link_observer.h"

namespace tarvo {

class CliLinkPresenter : public LinkObserver {
 public:
  explicit CliLinkPresenter(std::ostream& out) : out_(out) {}

  // No link and none being dialled: before the first connect, and after an attempt or a link
  // has ended.
  bool Idle() const { return idle_; }

  void StageChanged(LinkStage stage) override;
  void ShowStatus(const std::string& text) override;
  void ShowTraffic(const std::string& text) override;
  // The rest is the window's: messages and balloons reach the console through its view.
  void HighlightStatus() override {}
  void ShowNote(const std::string&) override {}
  void ShowLine(const std::string&) override {}
  void ClearTraffic() override {}
  void DimLinkTexts() override {}
  void ShowMessage(MessageIcon, const std::string&) override {}
  void ShowBalloon(const std::string&, const std::string&) override {}
  void LinkAnnounced(const std::string&) override {}

 private:
  // Prints `text` unless it is empty or what was printed last in its place.
  void Print(std::string& last, const std::string& text);

  std::ostream& out_;
  bool idle_ = true;
  std::string lastStatus_;
  std::string lastTraffic_;
};

}  // namespace tarvo
