#pragma once
// What a controller asks of its window beyond the control state: modal questions and messages,
// the keyboard focus, and for the main window the tray and the clipboard. Production windows
// are Qt widgets; tests use recording views; the command line prints.
#include <string>

namespace tarvo {

enum class MessageIcon { None, Information, Warning, Error, Question };

class WindowView {
 public:
  virtual ~WindowView() = default;
  // A modal message box titled with the application title; returns when it is closed.
  virtual void ShowMessage(MessageIcon icon, const std::string& text) = 0;
  // A modal Yes/No question titled with the application title; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Moves the keyboard focus to a control (the window's own control enum, as an int).
  virtual void SetFocus(int control) = 0;
  // Lets pending paint and input events run once (while a long request blocks the thread).
  virtual void Repaint() = 0;
  // Closes the window (a modal dialog returns).
  virtual void Close() = 0;
};

class MainView : public WindowView {
 public:
  // A tray balloon with the information icon.
  virtual void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) = 0;
  virtual void MinimizeToTray() = 0;
  virtual void RestoreFromTray() = 0;
  virtual void CopyToClipboard(const std::string& text) = 0;
};

}  // namespace tarvo
