#pragma once
// The pages program's browser data as the client's IP change clears it: the cookies and the HTTP
// cache of the web engine profile that the pages use.
class QWebEngineProfile;

namespace tarvo::pages {

class ProfileBrowserData {
 public:
  // `profile` null: the default profile, which every page uses.
  explicit ProfileBrowserData(QWebEngineProfile* profile = nullptr);

  // Session cookies and stored cookies alike.
  void ClearCookies();
  void ClearCache();

 private:
  QWebEngineProfile* Profile() const;

  QWebEngineProfile* profile_;
};

}  // namespace tarvo::pages
