// tarvo-pages: draws the client's embedded service pages in a process of its own, so that the
// client itself never carries the web engine; the client starts it while a window that shows
// pages is on screen and ends it (by closing its standard input) when the window goes.
//   tarvo-pages [--profile NAME]   NAME: the application name the engine's profile is kept under
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>

#include "pages/page_host.h"
#include "pages/web_engine_sandbox.h"

int main(int argc, char** argv) {
  tarvo::pages::ChooseWebEngineSandbox(::geteuid());
  ::signal(SIGPIPE, SIG_IGN);  // a report to a client that is gone fails instead
  const char* profile = "tarvo-client";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--profile") == 0) profile = argv[i + 1];
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // The cookies and the cache stay where the client's pages have always kept them.
  QApplication::setApplicationName(QString::fromUtf8(profile));
  QApplication::setQuitOnLastWindowClosed(false);
  tarvo::pages::PageHost host(STDIN_FILENO, STDOUT_FILENO);
  return QApplication::exec();
}
