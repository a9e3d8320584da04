#pragma once
// The pages' browser data as the IP change clears it: the cookies and the HTTP cache of the web
// engine profile the pages program keeps under the client's name. A running pages program clears
// them itself; with none running (the window hidden in the tray) its files go.
#include <filesystem>

#include "platform/browser_data.h"

namespace tarvo {

class PagesBrowserData : public BrowserData {
 public:
  // Session cookies and stored cookies alike.
  void ClearIeCookies() override;
  void ClearIeCache() override;

  // The profile's folders, by the application's name (as the pages program is told).
  static std::filesystem::path StorageFolder();
  static std::filesystem::path CacheFolder();
};

}  // namespace tarvo
