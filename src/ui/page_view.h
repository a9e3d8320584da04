#pragma once
// The service pages of a window, drawn by the pages program (tarvo-pages) in a process of its own
// so that the client never carries the web engine: a PageView holds the place of one page in the
// window, and the window's PagesProcess runs the program that draws its pages into those places.
// The process runs only while the window wants its pages (started and ended by the window);
// should it fail to start or die, the places stay blank and the window works on.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <vector>

namespace tarvo {

class PagesProcess;

class PageView : public QWidget {
  Q_OBJECT

 public:
  PageView(PagesProcess& pages, QWidget* parent);
  ~PageView() override;

  // The address the window's controller gives the page: loaded when it changes, not again when
  // the page itself has moved on from it (a redirect, a link followed inside it).
  void SetAddress(const QUrl& address);
  // Loads `url` now.
  void setUrl(const QUrl& url);
  // What the page shows (or loads); it shows it again when the pages program starts again.
  QUrl url() const { return url_; }
  // From now on, a navigation of the page (or of a window it opens) whose navigation text
  // (pages::NavigationText) holds `marker` is refused and reported by chosen().
  void WatchFor(const QString& marker);

 signals:
  void loadFinished(bool ok);
  void urlChanged(const QUrl& url);
  // The page went to an address (also within itself); `text` its navigation text.
  void navigated(const QString& text);
  // A watched navigation, refused; `text` its navigation text.
  void chosen(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class PagesProcess;
  void Open();  // tells a newly started pages program about this page
  void Reported(const QList<QByteArray>& words);
  void Embed(WId window);
  void Unembed();  // the program ended

  PagesProcess& pages_;
  QByteArray name_;
  QUrl address_;
  QUrl url_;
  QByteArray marker_;
  QWidget* container_ = nullptr;  // holds the program's window
};

class PagesProcess : public QObject {
  Q_OBJECT

 public:
  explicit PagesProcess(QObject* parent = nullptr);
  ~PagesProcess() override;  // ends the program

  // The pages program to run (tests and benchmarks); by default the one beside this program, else
  // the one in the installation's folder of helper programs.
  static void UseProgram(const std::filesystem::path& program);

  // Starts the program, which then draws every page of this window; nothing when it runs.
  void Start();
  // Closes the program's input: it takes its pages down and ends (killed if it has not after a
  // while). The pages' places stay blank until the next start.
  void End();
  bool Running() const { return process_ != nullptr; }
  // The program's process id while it runs, else 0.
  qint64 ProcessId() const;

  // To every pages program that runs (false: none runs).
  static bool SendToAll(const QByteArray& message);

  // The folder, private to this run of the client, where the pages programs keep the pages'
  // cookies from one start to the next (made on first use; empty when it cannot be made). The
  // folders of earlier runs that ended without removing theirs go when it is made.
  static std::filesystem::path ProfileFolder();
  // Removes it (as the client ends).
  static void RemoveProfileFolder();

 signals:
  // The program ended by itself (a crash) or could not start.
  void failed();

 private:
  friend class PageView;
  void Add(PageView* page);
  void Remove(PageView* page);
  void Send(const QByteArray& message);
  void Read();
  void Lost();

  QProcess* process_ = nullptr;
  std::vector<PageView*> pages_;
  QByteArray buffer_;
  int nextPage_ = 0;
};

}  // namespace tarvo
