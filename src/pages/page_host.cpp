#include "pages/page_host.h"

#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cerrno>

#include "pages/page_messages.h"
#include "pages/profile_browser_data.h"

namespace tarvo::pages {

namespace {

constexpr int kMaxSide = 10000;  // a page larger than this is a faulty message
constexpr int kOutOfSight = -32000;

bool Number(const QByteArray& word, int& value) {
  bool ok = false;
  value = word.toInt(&ok);
  return ok && value > 0 && value <= kMaxSide;
}

// Windows of another program can hold ours only on X11.
bool CanEmbed() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A page of the host. A watched page refuses the navigations whose navigation text holds its
// marker and reports them; so do the windows it opens, which load nowhere.
class HostedPage : public QWebEnginePage {
 public:
  HostedPage(PageHost& host, QByteArray name, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), host_(host), name_(std::move(name)) {}

  void Watch(const QString& marker) { marker_ = marker; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!marker_.isEmpty()) {
      if (NavigationText(url).contains(marker_, Qt::CaseInsensitive)) {
        host_.Send(Message({kChosen, name_, NavigationWord(url)}));
        return false;
      }
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }

  QWebEnginePage* createWindow(WebWindowType type) override {
    if (marker_.isEmpty()) return QWebEnginePage::createWindow(type);
    auto* opened = new HostedPage(host_, name_, profile(), this);
    opened->Watch(marker_);
    connect(opened, &QWebEnginePage::urlChanged, opened, &QObject::deleteLater);
    return opened;
  }

 private:
  PageHost& host_;
  QByteArray name_;
  QString marker_;
};

}  // namespace

PageHost::PageHost(int input, int output, QWebEngineProfile& profile)
    : input_(input), output_(output), profile_(profile), notifier_(input, QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

PageHost::~PageHost() {
  for (auto& [name, view] : views_) delete view;
}

void PageHost::Read() {
  char chunk[4096];
  ssize_t got = ::read(input_, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    Finish();
    return;
  }
  buffer_.append(chunk, got);
  for (const QByteArray& line : TakeLines(buffer_)) Handle(line);
}

void PageHost::Handle(const QByteArray& line) {
  QList<QByteArray> words = Words(line);
  if (words.isEmpty()) return;
  const QByteArray& verb = words[0];
  int width = 0;
  int height = 0;
  if (verb == kPage && words.size() == 4 && Number(words[2], width) && Number(words[3], height)) {
    OpenPage(words[1], width, height);
  } else if (verb == kLoad && words.size() == 3) {
    QUrl address = AddressOf(words[2]);
    if (QWebEngineView* view = View(words[1]); view && address.isValid()) view->setUrl(address);
  } else if (verb == kSize && words.size() == 4 && Number(words[2], width) &&
             Number(words[3], height)) {
    if (QWebEngineView* view = View(words[1])) view->resize(width, height);
  } else if (verb == kWatch && words.size() == 3) {
    Watch(words[1], QString::fromUtf8(words[2]));
  } else if (verb == kClearCookies) {
    ProfileBrowserData(&profile_).ClearCookies();
  } else if (verb == kClearCache) {
    ProfileBrowserData(&profile_).ClearCache();
  }
}

void PageHost::OpenPage(const QByteArray& name, int width, int height) {
  if (views_.count(name)) return;
  auto* view = new QWebEngineView;
  view->setPage(new HostedPage(*this, name, &profile_, view));
  view->setWindowFlag(Qt::FramelessWindowHint);
  view->resize(width, height);
  views_[name] = view;
  connect(view, &QWebEngineView::urlChanged, this, [this, name](const QUrl& url) {
    QByteArray word = AddressWord(url);
    if (!word.isEmpty()) Send(Message({kUrl, name, word}));
  });
  connect(view, &QWebEngineView::loadFinished, this, [this, name](bool ok) {
    Send(Message({kLoaded, name, ok ? "1" : "0"}));
  });
  // For the client to take into its window: out of sight until then, and out of the window
  // manager's hands (it never shows as a window of its own).
  if (CanEmbed()) {
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    view->move(kOutOfSight, kOutOfSight);
    view->show();
    view->installEventFilter(this);
    ReportWindow(name, view);
    return;
  }
  // Nowhere to draw (another display system): the page loads unseen.
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->show();
}

void PageHost::ReportWindow(const QByteArray& name, QWebEngineView* view) {
  Send(Message({kWindow, name, QByteArray::number(static_cast<qulonglong>(view->winId()))}));
}

bool PageHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WinIdChange)
    for (auto& [name, view] : views_)
      if (view == watched && view->internalWinId() != 0) ReportWindow(name, view);
  return QObject::eventFilter(watched, event);
}

void PageHost::Watch(const QByteArray& name, const QString& marker) {
  if (QWebEngineView* view = View(name))
    if (auto* page = dynamic_cast<HostedPage*>(view->page())) page->Watch(marker);
}

QWebEngineView* PageHost::View(const QByteArray& name) const {
  auto found = views_.find(name);
  return found == views_.end() ? nullptr : found->second;
}

void PageHost::Send(const QByteArray& message) {
  const char* data = message.constData();
  qsizetype left = message.size();
  while (left > 0) {
    ssize_t written = ::write(output_, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the client is gone; the end of input follows
    data += written;
    left -= written;
  }
}

// The pages go first, so that their renderer processes end; then the engine stores its cookies
// as it shuts down with the program.
void PageHost::Finish() {
  notifier_.setEnabled(false);
  for (auto& [name, view] : views_) delete view;
  views_.clear();
  QCoreApplication::quit();
}

}  // namespace tarvo::pages
