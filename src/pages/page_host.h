#pragma once
// The pages program's side of the client's pages: reads the client's messages on standard input
// (pages/page_messages.h), keeps one web view a page, each drawn inside the client's window that
// holds the page, and reports what each page shows on standard output. The end of input (the
// client hid its window, ended or died) takes the pages down and ends the program.
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <map>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace tarvo::pages {

class PageHost : public QObject {
  Q_OBJECT

 public:
  // Reads messages from `input`, writes reports to `output` (file descriptors); the pages use
  // `profile`.
  PageHost(int input, int output, QWebEngineProfile& profile);
  ~PageHost() override;

 protected:
  // A page's window made anew (the engine's drawing may need another kind): reported again.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Read();
  void Handle(const QByteArray& line);
  void OpenPage(const QByteArray& name, int width, int height);
  void Watch(const QByteArray& name, const QString& marker);
  void ReportWindow(const QByteArray& name, QWebEngineView* view);
  QWebEngineView* View(const QByteArray& name) const;

 public:
  void Send(const QByteArray& message);

 private:
  void Finish();

  int input_;
  int output_;
  QWebEngineProfile& profile_;
  QSocketNotifier notifier_;
  QByteArray buffer_;
  std::map<QByteArray, QWebEngineView*> views_;
};

}  // namespace tarvo::pages
