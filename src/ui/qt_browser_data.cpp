/*
 * Clears the cookies and the HTTP cache of the web engine profile given at construction, or of the
 * default profile when none was given.
 */
#include "ui/qt_browser_data.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace tarvo {

QtBrowserData::QtBrowserData(QWebEngineProfile* profile) : profile_(profile) {}

QWebEngineProfile* QtBrowserData::Profile() const {
  return profile_ ? profile_ : QWebEngineProfile::defaultProfile();
}

void QtBrowserData::ClearIeCookies() {
  QWebEngineCookieStore* cookies = Profile()->cookieStore();
  // With no cookie store there is nothing to clear.
  if (!cookies) return;
  cookies->deleteSessionCookies();
  cookies->deleteAllCookies();
}

void QtBrowserData::ClearIeCache() {
  Profile()->clearHttpCache();
}

}  // namespace tarvo
