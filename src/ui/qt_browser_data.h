#pragma once
// The embedded browser's data as the IP change clears it: the cookies and the HTTP cache of the
// web engine profile that the client's pages use.
#include "platform/browser_data.h"

class QWebEngineProfile;

namespace tarvo {

class QtBrowserData : public BrowserData {
 public:
  // `profile` null: the default profile, which every page of the client uses.
  explicit QtBrowserData(QWebEngineProfile* profile = nullptr);

  // Session cookies and stored cookies alike.
  void ClearIeCookies() override;
  void ClearIeCache() override;

 private:
  QWebEngineProfile* Profile() const;

  QWebEngineProfile* profile_;
};

}  // namespace tarvo
