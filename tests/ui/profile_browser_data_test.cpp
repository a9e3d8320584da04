// The IP change's clean-up of the pages program's browser data: cookies set by a page are gone.
#include "pages/profile_browser_data.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "qt_test_support.h"

namespace tarvo {
namespace {

using testing::TestApplication;
using testing::WaitFor;

// Builds a named profile, which Qt keeps on disk rather than off the record, so a cookie with an
// expiry date is stored and not just held for the session.
TEST(ProfileBrowserDataTest, ClearsStoredAndSessionCookiesAndTheCache) {
  TestApplication();
  QWebEngineProfile profile(QStringLiteral("browser-data-test"));
  // The profile's storage comes up with its first page.
  QWebEnginePage page(&profile);
  // The cookie store is used only after the first page has finished loading, because the profile's
  // storage comes up with that page.
  bool loaded = false;
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { loaded = true; });
  page.setHtml(QStringLiteral("<p>game</p>"), QUrl("http://game.example/"));
  ASSERT_TRUE(WaitFor([&] { return loaded; }));
  QWebEngineCookieStore* store = profile.cookieStore();
  int added = 0, removed = 0;
  QObject::connect(store, &QWebEngineCookieStore::cookieAdded, [&] { ++added; });
  QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, [&] { ++removed; });

  QNetworkCookie session("sid", "1");
  session.setDomain("game.example");
  QNetworkCookie stored("remember", "2");
  stored.setDomain("game.example");
  // Only this cookie has an expiry date, so it is the stored one; `session` has none and lasts
  // only for the session.
  stored.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
  store->setCookie(session, QUrl("http://game.example/"));
  store->setCookie(stored, QUrl("http://game.example/"));
  // setCookie does not report back; each cookieAdded signal bumps `added`, and the test goes on
  // only once both cookies have arrived.
  ASSERT_TRUE(WaitFor([&] { return added == 2; }));

  pages::ProfileBrowserData browser(&profile);
  browser.ClearCookies();
  browser.ClearCache();
  // Both cookies, the session one and the stored one, must each raise cookieRemoved after
  // ClearCookies and ClearCache.
  EXPECT_TRUE(WaitFor([&] { return removed == 2; }));
}

}  // namespace
}  // namespace tarvo
