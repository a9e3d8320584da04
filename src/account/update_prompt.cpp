#include "account/update_prompt.h"

#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

void OpenDownloadAddress(Shell& shell, const std::string& url) {
  std::string lower = ToLowerAscii(url);
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) shell.OpenUrl(url);
}

void UpdatePromptController::OnShow() {
  int lang = session_.language;
  state_.SetCaption(UpdatePromptControl::window, PickText(lang, "Update", "软件更新"));
  state_.SetCaption(
      UpdatePromptControl::explanationLabel,
      PickText(lang,
               "There have been updated version, the old version may not be available, we strongly "
               "recommend that you download the latest version",
               "已经有新版，请立即下载更新，否则可能无法使用"));
  state_.SetFontColor(UpdatePromptControl::explanationLabel, FontColor::Red);
  state_.SetCaption(UpdatePromptControl::downloadButton, PickText(lang, "Download", "立即下载"));
  state_.SetCaption(UpdatePromptControl::laterButton, PickText(lang, "Cancel", "下次再说"));
}

void UpdatePromptController::DownloadUpdate() {
  OpenDownloadAddress(shell_, session_.service.updateUrl);
  // From a std::string: GCC 12 warns falsely (-Wrestrict) on assigning the literal here.
  session_.service.updateChosen = true;
  view_.Close();
}

void UpdatePromptController::PostponeUpdate() {
  view_.Close();
}

}  // namespace tarvo
