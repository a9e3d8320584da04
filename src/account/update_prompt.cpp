#include "account/update_prompt.h"

#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

void OpenDownloadAddress(Shell& shell, const std::string& url) {
  // Only web addresses, handed on with the scheme in lower case: schemes are case-insensitive,
  // but the desktop's openers know only the lower-case forms.
  for (const std::string scheme : {"http://", "https://"}) {
    if (ToLowerAscii(url.substr(0, scheme.size())) == scheme) {
      shell.OpenUrl(scheme + url.substr(scheme.size()));
      return;
    }
  }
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
