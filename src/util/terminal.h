#pragma once
// The console a command-line program runs in: whether standard input and output are a terminal,
// and typing without echo (a password).

namespace tarvo {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// While it lives, what is typed on the terminal of standard input is not shown.
class HiddenTyping {
 public:
  HiddenTyping();
  ~HiddenTyping();
  HiddenTyping(const HiddenTyping&) = delete;
  HiddenTyping& operator=(const HiddenTyping&) = delete;

 private:
  unsigned long saved_ = 0;
  bool changed_ = false;
};

}  // namespace tarvo
