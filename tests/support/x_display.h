#pragma once
// Tests of the X11 backends run against a private Xvfb server of their own, and play the user at
// its keyboard through the XTEST extension.
#include <cstdint>
#include <memory>
#include <string>

namespace tarvo::testing {

// An Xvfb server on a display number it picks itself, stopped when the object goes away.
class XvfbServer {
 public:
  // Null when Xvfb is not installed or does not come up; `why` then says which.
  static std::unique_ptr<XvfbServer> Start(std::string* why);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":<number>", for DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  XvfbServer(int pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  int pid_;
  std::string display_;
};

// Key symbols the tests press.
inline constexpr uint32_t kKeysymF7 = 0xffc4;
inline constexpr uint32_t kKeysymF8 = 0xffc5;
inline constexpr uint32_t kKeysymF9 = 0xffc6;
inline constexpr uint32_t kKeysymF10 = 0xffc7;
inline constexpr uint32_t kKeysymF11 = 0xffc8;
inline constexpr uint32_t kKeysymF12 = 0xffc9;
inline constexpr uint32_t kKeysymHome = 0xff50;
inline constexpr uint32_t kKeysymEnd = 0xff57;
inline constexpr uint32_t kKeysymNumLock = 0xff7f;
inline constexpr uint32_t kKeysymCapsLock = 0xffe5;

// Modifier bits of the keyboard state.
inline constexpr uint16_t kLockMask = 1u << 1;
inline constexpr uint16_t kMod2Mask = 1u << 4;  // Num Lock on the default keymap

// Another client of the display: the keyboard of the test's user, and a program that holds keys.
class FakeKeyboard {
 public:
  explicit FakeKeyboard(const std::string& display);
  ~FakeKeyboard();
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  // Connected, and the server offers XTEST.
  bool Ready() const;
  // Presses and releases the key of `keysym`; returns once the server has handled both.
  void Tap(uint32_t keysym);
  // The modifier and lock bits of the keyboard now.
  uint16_t ModifierState();
  // Takes the key of `keysym` without modifiers on the root window, as another program holding
  // it would; true when taken.
  bool GrabKey(uint32_t keysym);

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace tarvo::testing
