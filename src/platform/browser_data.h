#pragma once
// The embedded browser's stored data of the current user: its cookies and its HTTP cache, which
// the IP change clears so that pages do not recognise the user across lines.
namespace tarvo {

class BrowserData {
 public:
  virtual ~BrowserData() = default;
  // Ends the browser session (session cookies go) and deletes every stored cookie. Failures end
  // the clean-up silently.
  virtual void ClearIeCookies() = 0;
  // Deletes every entry of the browser's HTTP cache. Failures end the clean-up silently.
  virtual void ClearIeCache() = 0;
};

}  // namespace tarvo
