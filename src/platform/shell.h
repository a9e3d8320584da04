#pragma once
// Opens an address with the desktop's default handler (the web browser for http pages).
#include <string>

namespace tarvo {

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void OpenUrl(const std::string& url) = 0;
};

}  // namespace tarvo
