#pragma once
#include <string>
#include <vector>

#include "platform/shell.h"

namespace tarvo {

// Remembers every address it was asked to open, for tests.
class RecordingShell : public Shell {
 public:
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

}  // namespace tarvo
