/*
 * Prints the link's status and traffic texts as they change, each filtered through TerminalText,
 * and records whether the link stage is idle.
 */
#include "cli/cli_link_presenter.h"

#include "cli/console_views.h"

namespace tarvo {

void CliLinkPresenter::StageChanged(LinkStage stage) {
  idle_ = stage == LinkStage::Idle || stage == LinkStage::IdleRouteSetLocked;
}

void CliLinkPresenter::ShowStatus(const std::string& text) {
  Print(lastStatus_, text);
}

void CliLinkPresenter::ShowTraffic(const std::string& text) {
  Print(lastTraffic_, text);
}

void CliLinkPresenter::Print(std::string& last, const std::string& text) {
  // Empty texts and repeats of the last text printed in the same place are skipped.
  if (text.empty() || text == last) return;
  last = text;
  out_ << TerminalText(text) << std::endl;
}

}  // namespace tarvo
