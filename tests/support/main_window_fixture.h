#pragma once
// A main window controller over simulated platforms: virtual time, in-memory settings, the
// example deployment, a recording view, and helpers that write line lists with scrambled
// addresses. Shared by the line tests and the widget tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/main_window_controller.h"
#include "platform/linux/curl_http_client.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/virtual_scheduler.h"

namespace tarvo::testing {

// Every "{address}" of `text` replaced by the address in the scrambled form the service sends.
std::string WithScrambledAddresses(std::string text, const ScrambleScheme& scheme);

// A window that records what the controller asks of it.
class RecordingMainView : public MainWindowView {
 public:
  struct Message {
    MessageIcon icon;
    std::string text;
  };

  void ShowMessage(MessageIcon icon, const std::string& text) override {
    messages.push_back({icon, text});
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return yesAnswer;
  }
  void SetFocus(int control) override { focus.push_back(control); }
  void Repaint() override { ++repaints; }
  void Close() override { ++closes; }
  void ShowBalloon(const std::string& title, const std::string& text, int) override {
    balloons.push_back(title + "|" + text);
  }
  void MinimizeToTray() override { ++minimizes; }
  void RestoreFromTray() override { ++restores; }
  void CopyToClipboard(const std::string& text) override { clipboard.push_back(text); }
  void RunGameDialog(GameDialogController& dialog) override {
    ++gameDialogs;
    if (onGameDialog) onGameDialog(dialog);
  }

  std::vector<Message> messages;
  std::vector<std::string> questions, balloons, clipboard;
  std::vector<int> focus;
  int repaints = 0, closes = 0, minimizes = 0, restores = 0, gameDialogs = 0;
  bool yesAnswer = true;
  std::function<void(GameDialogController&)> onGameDialog;
};

// A dialog's window that records messages and closing.
class RecordingWindowView : public WindowView {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  void SetFocus(int control) override { focus.push_back(control); }
  void Repaint() override {}
  void Close() override { ++closes; }

  std::vector<std::string> messages;
  std::vector<int> focus;
  int closes = 0;
};

// The platforms, the session and the example deployment, ready for a MainWindowController.
struct MainWindowWorld {
  MainWindowWorld();
  // Stores a string value under the per-machine selections key.
  void StoreSelection(const std::string& name, const std::string& value);
  // The line list the session holds, from INI text with "{address}" placeholders.
  void SetLineList(const std::string& text);
  std::string Scrambled(const std::string& address) const;

  VirtualScheduler scheduler;
  MemorySettingsStore settings;
  CurlHttpClient http;
  AppContext app;
};

}  // namespace tarvo::testing
