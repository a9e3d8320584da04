#pragma once
// Views that remember what a controller asked of its window, for controller tests.
#include <functional>
#include <string>
#include <vector>

#include "account/account_dialogs.h"
#include "app/main_window_controller.h"
#include "views/views.h"

namespace tarvo::testing {

struct RecordedMessage {
  MessageIcon icon;
  std::string text;
  bool operator==(const RecordedMessage&) const = default;
};

struct RecordedBalloon {
  std::string title;
  std::string text;
  int timeoutMs;
  bool operator==(const RecordedBalloon&) const = default;
};

template <typename Base>
class RecordingViewBase : public Base {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    messages.push_back({icon, text});
    events.push_back("message:" + text);
    if (onMessage) onMessage(text);
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    events.push_back("ask:" + text);
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void SetFocus(int control) override {
    focus.push_back(control);
    events.push_back("focus:" + std::to_string(control));
  }
  void Repaint() override {
    ++repaints;
    if (onRepaint) onRepaint();
  }
  void Close() override {
    ++closes;
    events.push_back("close");
  }

  // The texts of the messages shown, in order.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const RecordedMessage& m : messages) texts.push_back(m.text);
    return texts;
  }
  // The last control that received the focus, -1 when none did.
  int LastFocus() const { return focus.empty() ? -1 : focus.back(); }
  void Clear() {
    messages.clear();
    questions.clear();
    focus.clear();
    events.clear();
    repaints = closes = 0;
  }

  std::vector<RecordedMessage> messages;
  std::vector<std::string> questions;
  std::vector<bool> answers;  // scripted Yes/No answers, Yes once they run out
  std::vector<int> focus;
  std::vector<std::string> events;
  int repaints = 0;
  int closes = 0;
  std::function<void(const std::string&)> onMessage;  // runs while a message is "open"
  std::function<void()> onRepaint;                    // runs while the window repaints
};

using RecordingWindowView = RecordingViewBase<WindowView>;

// The main window: balloons, the tray, the clipboard and the game dialog as well.
class RecordingMainView : public RecordingViewBase<MainWindowView> {
 public:
  void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) override {
    balloons.push_back({title, text, timeoutMs});
    events.push_back("balloon:" + title);
  }
  void MinimizeToTray() override {
    ++minimizes;
    events.push_back("minimize");
  }
  void RestoreFromTray() override {
    ++restores;
    events.push_back("restore");
  }
  void CopyToClipboard(const std::string& text) override { clipboard.push_back(text); }
  void RunGameDialog(GameDialogController& dialog) override {
    ++gameDialogs;
    events.push_back("game dialog");
    if (onGameDialog) onGameDialog(dialog);
  }

  std::vector<RecordedBalloon> balloons;
  std::vector<std::string> clipboard;  // every text copied, in order
  int minimizes = 0;
  int restores = 0;
  int gameDialogs = 0;
  std::function<void(GameDialogController&)> onGameDialog;  // runs while the dialog is "open"
};

// Account dialogs that only record which one was opened.
class RecordingDialogs : public AccountDialogs {
 public:
  void ShowRegistration() override { opened.push_back("registration"); }
  void ShowTopUp() override { opened.push_back("topup"); }
  void ShowPasswordChange() override { opened.push_back("password"); }
  void ShowUpdatePrompt() override { opened.push_back("update"); }
  std::vector<std::string> opened;
};

}  // namespace tarvo::testing
