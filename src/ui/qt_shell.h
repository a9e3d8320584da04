#pragma once
#include "platform/shell.h"

namespace tarvo {

// Opens addresses with the desktop's default handler.
class QtShell : public Shell {
 public:
  void OpenUrl(const std::string& url) override;
};

}  // namespace tarvo
