#pragma once
// The pages' browser data as the IP change clears it: the cookies and the HTTP cache of the pages
// programs. A running program clears them itself; with none running (the window hidden in the
// tray) the cookies they keep for the client's run go from the profile folder, and the cache,
// kept in a program's memory, has gone with the last one.
#include "platform/browser_data.h"

namespace tarvo {

class PagesBrowserData : public BrowserData {
 public:
  // Session cookies and stored cookies alike.
  void ClearIeCookies() override;
  void ClearIeCache() override;
};

}  // namespace tarvo
