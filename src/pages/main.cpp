// tarvo-pages: draws the client's embedded service pages in a process of its own, so that the
// client itself never carries the web engine; the client starts it while a window that shows
// pages is on screen and ends it (by closing its standard input) when the window goes.
//   tarvo-pages --profile FOLDER
// FOLDER holds the pages' cookies from one run of the program to the next, for as long as the
// client runs (the client removes it as it ends); the HTTP cache is kept in memory. Without it
// nothing is kept.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QWebEngineProfile>
#include <cstring>
#include <memory>

#include "pages/page_host.h"
#include "pages/web_engine_sandbox.h"

int main(int argc, char** argv) {
  tarvo::pages::ChooseWebEngineSandbox(::geteuid());
  ::signal(SIGPIPE, SIG_IGN);  // a report to a client that is gone fails instead
  const char* folder = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--profile") == 0) folder = argv[i + 1];
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvo-pages"));
  QApplication::setQuitOnLastWindowClosed(false);
  std::unique_ptr<QWebEngineProfile> profile;
  if (folder) {
    profile = std::make_unique<QWebEngineProfile>(QStringLiteral("pages"));
    profile->setPersistentStoragePath(QString::fromUtf8(folder));
    profile->setCachePath(QString::fromUtf8(folder));
    // The session's cookies too: the session is the client's run, not this program's.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  } else {
    profile = std::make_unique<QWebEngineProfile>();  // kept nowhere
  }
  int result = 0;
  {
    tarvo::pages::PageHost host(STDIN_FILENO, STDOUT_FILENO, *profile);
    result = QApplication::exec();
  }
  profile.reset();  // after its pages: it stores the cookies as it goes
  return result;
}
