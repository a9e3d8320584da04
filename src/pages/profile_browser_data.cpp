/*
 * Clears the cookies and the HTTP cache of one web engine profile, or of the default profile when
 * none was given.
 */
#include "pages/profile_browser_data.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace tarvo::pages {

ProfileBrowserData::ProfileBrowserData(QWebEngineProfile* profile) : profile_(profile) {}

QWebEngineProfile* ProfileBrowserData::Profile() const {
  return profile_ ? profile_ : QWebEngineProfile::defaultProfile();
}

void ProfileBrowserData::ClearCookies() {
  QWebEngineCookieStore* cookies = Profile()->cookieStore();
  // A null cookie store ends ClearCookies with nothing done.
  if (!cookies) return;
  cookies->deleteSessionCookies();
  cookies->deleteAllCookies();
}

void ProfileBrowserData::ClearCache() {
  Profile()->clearHttpCache();
}

}  // namespace tarvo::pages
