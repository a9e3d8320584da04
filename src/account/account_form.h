#pragma once
// Pieces shared by the account dialogs: refusing a field, and the reply tables.
#include <string>
#include <string_view>
#include <vector>

#include "app/texts.h"
#include "app/views.h"
#include "util/text.h"

namespace tarvo {

// The service's form posts wait this long for each reply.
inline constexpr int kAccountPostTimeoutMs = 2000;

// A warning titled with the application title, then the focus to `control` (none when < 0).
inline void RefuseField(WindowView& view, int langMode, std::string_view english,
                        std::string_view chinese, int control) {
  view.ShowMessage(MessageIcon::Warning, PickText(langMode, english, chinese));
  if (control >= 0) view.SetFocus(control);
}

// One known reply of an account endpoint and what it means to the user.
struct ReplyMessage {
  const char* reply;  // matched exactly against the whole reply
  const char* english;
  const char* chinese;
  bool closesDialog;
};

// The entry matching `reply`, or the last entry (the catch-all) when none does.
const ReplyMessage& MatchReply(const std::vector<ReplyMessage>& table, const std::string& reply);

// User names are letters and digits only.
struct AccountNameCheck {
  bool ok;
  const char* english;
  const char* chinese;
};
AccountNameCheck CheckAccountName(const std::string& trimmedName);

// A text's length in characters (UTF-16 code units, as the service counts them).
inline std::size_t CharacterCount(std::string_view text) {
  return Utf16Length(text);
}

}  // namespace tarvo
