#pragma once
// What the account dialogs (registration, top-up, password change) share: their captions per
// interface language, refusing a field with a warning and moving the focus, the address the
// form goes to, and posting it with the reply's meaning shown to the user.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/texts.h"
#include "service_client/service_client.h"
#include "util/text.h"
#include "views/views.h"
#include "views/window_state.h"

namespace tarvo {

// The service's form posts wait this long for each reply.
inline constexpr int kAccountPostTimeoutMs = 2000;

// One known reply of an account endpoint and what it means to the user.
struct ReplyMessage {
  const char* reply;  // matched exactly against the whole reply; nullptr in the catch-all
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

// The controller of one account dialog; `FormControl` is its enum of controls (ending with
// kCount). Subclasses add the checks of their fields and the fields they post.
template <typename FormControl>
class AccountFormController {
 public:
  using Control = FormControl;

  struct Caption {
    Control control;
    const char* simplified;
    const char* english;
  };

  WindowState<Control>& state() { return state_; }
  void Cancel() { view_.Close(); }  // cancel

 protected:
  AccountFormController(ServiceClient& service, WindowView& view)
      : service_(service), view_(view) {}

  Session& session() { return service_.session(); }

  // Every caption in the interface language.
  void ShowCaptions(std::span<const Caption> captions) {
    int lang = session().language;
    for (const Caption& c : captions)
      state_.SetCaption(c.control, PickText(lang, c.english, c.simplified));
  }

  // A field's text without its leading and trailing blanks.
  std::string Field(Control c) const { return Trim(state_.Get(c).text); }

  // A warning titled with the application title, then the focus to `focus` (none: kCount).
  void Refuse(std::string_view english, std::string_view chinese, Control focus) {
    view_.ShowMessage(MessageIcon::Warning, PickText(session().language, english, chinese));
    if (focus != Control::kCount) view_.SetFocus(static_cast<int>(focus));
  }

  // The page address the login made (`sessionUrl`), else `path` on the account host: the
  // dialogs also open from the login window, before any login.
  std::string TargetUrl(const std::string& sessionUrl, const char* path) const {
    if (!sessionUrl.empty()) return sessionUrl;
    return ServiceClient::Url(service_.deployment().accountHost, path);
  }

  // A submitted form is waiting for its reply: the window's events still arrive meanwhile, but
  // the submit button is disabled and a click that got through anyway does nothing.
  bool Submitting() const { return submitting_; }

  // Posts the form once, tells the user what the reply means, and closes the dialog when it says
  // so.
  void Submit(const std::string& url, const std::vector<FormField>& fields,
              const std::vector<ReplyMessage>& replies) {
    if (submitting_) return;
    submitting_ = true;
    const bool submitWasEnabled = state_.Enabled(Control::submitButton);
    state_.SetEnabled(Control::submitButton, false);
    std::string reply = service_.Post(url, fields, kAccountPostTimeoutMs);
    state_.SetEnabled(Control::submitButton, submitWasEnabled);
    submitting_ = false;
    view_.Repaint();
    const ReplyMessage& answer = MatchReply(replies, reply);
    view_.ShowMessage(MessageIcon::Warning,
                      PickText(session().language, answer.english, answer.chinese));
    if (answer.closesDialog) view_.Close();
  }

  ServiceClient& service_;
  WindowView& view_;
  WindowState<Control> state_;
  bool submitting_ = false;
};

}  // namespace tarvo
