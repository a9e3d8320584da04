// The reference of bench_tray_light: a minimal Qt window with one web view showing the address it
// is given, the size of the client's main window. Reports "bench: loaded" on its standard output
// once the page has loaded.
//   bench_tray_light_reference URL
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 797;  // the client area of the main window
constexpr int kHeight = 533;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  // As the pages program does: the browser sandbox does not run as root.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QMainWindow window;
  auto* view = new QWebEngineView;
  window.setCentralWidget(view);
  window.resize(kWidth, kHeight);
  QObject::connect(view, &QWebEngineView::loadFinished, [](bool ok) {
    if (!ok) std::fprintf(stderr, "bench reference: the page did not load\n");
    std::printf("bench: loaded\n");
    std::fflush(stdout);
  });
  view->setUrl(QUrl(QString::fromUtf8(argv[1])));
  window.show();
  return QApplication::exec();
}
