#pragma once
// Browser data that only remembers what it was asked to clear, for tests and the demo.
#include <string>
#include <vector>

#include "platform/browser_data.h"

namespace tarvo {

class RecordingBrowserData : public BrowserData {
 public:
  void ClearIeCookies() override { calls.push_back("ClearIeCookies"); }
  void ClearIeCache() override { calls.push_back("ClearIeCache"); }
  std::vector<std::string> calls;
};

}  // namespace tarvo
