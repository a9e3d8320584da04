/*
 * Runs the pages program as a child process and exchanges line-based word messages with it. Adding
 * a page names it "pageN"; the page then sends its size, watch marker and address, and these go to
 * the program only while it runs. The program's output is split into lines and words, and each
 * line is routed by its second word to the page of that name. That page either embeds the
 * program's X11 window or emits a signal. A static list of live processes serves SendToAll, and
 * one profile folder per client process holds the cookies and is removed at exit.
 */
#include "ui/page_view.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "backends/companion_program.h"
#include "pages/page_messages.h"
#include "pages/sandbox_switches.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

// This name is searched with FindCompanionProgram when UseProgram has chosen nothing.
constexpr char kPagesProgram[] = "tarvo-pages";
// An ended program that still runs after this long (its engine hangs at its shutdown) is killed.
constexpr int kEndWaitMs = 10000;

// A function-local static, shared by every PagesProcess; an empty path means no choice was made.
fs::path& ChosenProgram() {
  static fs::path program;
  return program;
}

// For example, a client with process id 4242 keeps its cookies in "tarvo-pages.4242".
constexpr char kProfilePrefix[] = "tarvo-pages.";  // followed by the client's process id

// The user's runtime folder, else the temporary folder.
fs::path ProfileBase() {
  // The runtime folder is used only when it is set, non-empty and writable. Otherwise the
  // temporary folder is used, and /tmp when that lookup fails.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && ::access(runtime, W_OK) == 0) return runtime;
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temporary;
}

// The folders of clients that are no longer running.
void RemoveLeftoverFolders(const fs::path& base) {
  std::error_code error;
  // The error_code overload means an unreadable base yields no entries instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kProfilePrefix, 0) != 0) continue;
    // sizeof counts the terminating null, hence the -1: "tarvo-pages.4242" gives "4242".
    std::string number = name.substr(sizeof kProfilePrefix - 1);
    // Only all-digit suffixes are taken as process ids; "tarvo-pages.abc" is left alone.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(number));
    // Only ESRCH proves there is no such process. The client's own folder, a live process's
    // folder, or one whose check fails otherwise (for example EPERM, another user's process) is
    // kept.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// The destructor runs at static destruction, so a normally ending client removes its folder.
struct ProfileFolderHolder {
  fs::path folder;
  bool made = false;
  ~ProfileFolderHolder() { PagesProcess::RemoveProfileFolder(); }
};

ProfileFolderHolder& Profile() {
  static ProfileFolderHolder holder;
  return holder;
}

// Constructors add each PagesProcess here and destructors take it out; SendToAll walks this list.
std::vector<PagesProcess*>& AllProcesses() {
  static std::vector<PagesProcess*> all;
  return all;
}

QByteArray Number(qulonglong value) {
  return QByteArray::number(value);
}

}  // namespace

// --- PageView ---------------------------------------------------------------------------------

PageView::PageView(PagesProcess& pages, QWidget* parent) : QWidget(parent), pages_(pages) {
  setAutoFillBackground(true);  // blank until the page is drawn, and without the program
  // Add names the page and, if the program already runs, tells it about the page right away.
  pages_.Add(this);
}

PageView::~PageView() {
  pages_.Remove(this);
}

void PageView::SetAddress(const QUrl& address) {
  // Only a new, non-empty address reloads. A page that has navigated away (url_ differs) is not
  // pulled back unless the controller gives another address.
  if (address.isEmpty() || address == address_) return;
  address_ = address;
  setUrl(address);
}

void PageView::setUrl(const QUrl& url) {
  url_ = url;
  // url_ is kept even when no word can be made, and Open retries the same address after a restart.
  QByteArray word = pages::AddressWord(url);
  if (!word.isEmpty()) pages_.Send(pages::Message({pages::kLoad, name_, word}));
}

void PageView::WatchFor(const QString& marker) {
  // Kept so that Open repeats the watch for a restarted program.
  marker_ = marker.toUtf8();
  if (!marker_.isEmpty()) pages_.Send(pages::Message({pages::kWatch, name_, marker_}));
}

void PageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (container_) container_->setGeometry(rect());
  // The size is sent even while no program runs; Send then drops it.
  pages_.Send(pages::Message({pages::kSize, name_, Number(width()), Number(height())}));
}

void PageView::Open() {
  // A page not yet laid out (0x0) is announced as 1x1.
  pages_.Send(pages::Message(
      {pages::kPage, name_, Number(std::max(width(), 1)), Number(std::max(height(), 1))}));
  if (!marker_.isEmpty()) pages_.Send(pages::Message({pages::kWatch, name_, marker_}));
  QByteArray word = pages::AddressWord(url_);
  if (!word.isEmpty()) pages_.Send(pages::Message({pages::kLoad, name_, word}));
}

// The program's window goes into this one (X11), which places, sizes, shows and hides it.
void PageView::Embed(WId window) {
  // Any earlier container goes first, so a page holds at most one embedded window.
  Unembed();
  QWindow* foreign = QWindow::fromWinId(window);
  // If no QWindow can be made for the id, the page stays blank.
  if (!foreign) return;
  container_ = QWidget::createWindowContainer(foreign, this);
  container_->setGeometry(rect());
  container_->show();
}

void PageView::Unembed() {
  if (container_) container_->hide();  // unmapped first: it never shows on its own as it goes
  delete container_;
  container_ = nullptr;
}

void PageView::Reported(const QList<QByteArray>& words) {
  // Every handled report has three words: kind, page name, value. A window id of 0 or one that is
  // not a number is ignored.
  if (words[0] == pages::kWindow && words.size() == 3) {
    bool ok = false;
    WId window = words[2].toULongLong(&ok);
    if (ok && window != 0) Embed(window);
  } else if (words[0] == pages::kUrl && words.size() == 3) {
    QUrl url = pages::AddressOf(words[2]);
    // navigated fires for every valid address, but urlChanged only when it differs from url_.
    // Storing url_ makes a restarted program reopen the page where it was.
    if (!url.isValid()) return;
    emit navigated(QString::fromUtf8(words[2]));
    if (url == url_) return;
    url_ = url;
    emit urlChanged(url);
  } else if (words[0] == pages::kLoaded && words.size() == 3) {
    // Only the word "1" counts as a successful load.
    emit loadFinished(words[2] == "1");
  } else if (words[0] == pages::kChosen && words.size() == 3) {
    emit chosen(QString::fromUtf8(words[2]));
  }
}

// --- PagesProcess -----------------------------------------------------------------------------

PagesProcess::PagesProcess(QObject* parent) : QObject(parent) {
  AllProcesses().push_back(this);
}

PagesProcess::~PagesProcess() {
  // The program is ended before this process leaves the list, so SendToAll cannot reach it during
  // teardown.
  End();
  auto& all = AllProcesses();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void PagesProcess::UseProgram(const fs::path& program) {
  ChosenProgram() = program;
}

void PagesProcess::Add(PageView* page) {
  // Names run page0, page1, … in order of adding and are never reused, because the counter only
  // grows.
  page->name_ = "page" + QByteArray::number(nextPage_++);
  pages_.push_back(page);
  if (Running()) page->Open();
}

void PagesProcess::Remove(PageView* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
}

void PagesProcess::Start() {
  if (Running()) return;
  fs::path program =
      ChosenProgram().empty() ? FindCompanionProgram(kPagesProgram) : ChosenProgram();
  if (program.empty()) {
    // The missing-program notice is printed once per client run, but failed() is emitted on every
    // attempt.
    static bool told = false;
    if (!told)
      std::cerr << "tarvo-client: the pages program " << kPagesProgram
                << " was not found; the pages stay blank\n";
    told = true;
    emit failed();
    return;
  }
  process_ = new QProcess(this);
  // The program's errors go to the client's stderr; its stdout carries only messages.
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(process_, &QProcess::readyReadStandardOutput, this, &PagesProcess::Read);
  // Only FailedToStart and Crashed count as a loss here. When finished also arrives, Lost finds
  // process_ null and returns.
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart || error == QProcess::Crashed) Lost();
  });
  connect(process_, &QProcess::finished, this, [this] { Lost(); });
  QStringList arguments;
  fs::path profile = ProfileFolder();
  // Without a profile folder, the program starts with no --profile argument.
  if (!profile.empty()) arguments << QStringLiteral("--profile") << QString::fromStdString(profile);
  // The pages decide on their sandbox themselves: what asked the client's run to go without one
  // does not pass to them.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  pages::RemoveSandboxSwitches(environment);
  process_->setProcessEnvironment(environment);
  process_->start(QString::fromStdString(program.string()), arguments);
  // Every existing page repeats its size, watch and address to the new program.
  for (PageView* page : pages_) page->Open();
}

void PagesProcess::End() {
  if (!process_) return;
  // process_ is cleared first, so Running() turns false and Read and Lost ignore this process from
  // now on.
  QProcess* ending = process_;
  process_ = nullptr;
  for (PageView* page : pages_) page->Unembed();
  buffer_.clear();
  // Disconnecting keeps finished from calling Lost for an ending that was asked for.
  ending->disconnect(this);
  // It ends by itself once its input closes, after its engine has stored the cookies.
  ending->setParent(nullptr);
  QObject::connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
  QTimer::singleShot(kEndWaitMs, ending, [ending] { ending->kill(); });
  ending->closeWriteChannel();
  // If the process has already stopped, no finished signal will come to delete it.
  if (ending->state() == QProcess::NotRunning) ending->deleteLater();
}

qint64 PagesProcess::ProcessId() const {
  return process_ ? process_->processId() : 0;
}

// Returns true when at least one program took the message.
bool PagesProcess::SendToAll(const QByteArray& message) {
  bool sent = false;
  for (PagesProcess* pages : AllProcesses()) {
    if (!pages->Running()) continue;
    pages->Send(message);
    sent = true;
  }
  return sent;
}

fs::path PagesProcess::ProfileFolder() {
  ProfileFolderHolder& profile = Profile();
  // made is set before the attempt, so a failed attempt is not retried: later calls return the
  // empty path.
  if (profile.made) return profile.folder;
  profile.made = true;
  fs::path base = ProfileBase();
  RemoveLeftoverFolders(base);
  fs::path folder = base / (kProfilePrefix + std::to_string(::getpid()));
  std::error_code error;
  // Clears a folder left by an earlier process that had the same id.
  fs::remove_all(folder, error);  // a folder of an earlier process of the same id
  // create_directory returns false when the folder already exists, which also counts as failure.
  if (!fs::create_directory(folder, error) || error) return {};
  // owner_all gives 0700: only the user can read the cookies.
  fs::permissions(folder, fs::perms::owner_all, error);  // the user's cookies
  if (error) return {};
  profile.folder = folder;
  return folder;
}

void PagesProcess::RemoveProfileFolder() {
  ProfileFolderHolder& profile = Profile();
  // Nothing happens when no folder was made or making it failed.
  if (profile.folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(profile.folder, ignored);
  profile.folder.clear();
  // Resetting made lets a later ProfileFolder call make a fresh folder.
  profile.made = false;
}

void PagesProcess::Send(const QByteArray& message) {
  // Messages written while no program runs are lost; Open resends page state after a start.
  if (process_) process_->write(message);
}

void PagesProcess::Read() {
  if (!process_) return;
  buffer_ += process_->readAllStandardOutput();
  // buffer_ persists between reads and is cleared only in End and Lost.
  for (const QByteArray& line : pages::TakeLines(buffer_)) {
    QList<QByteArray> words = pages::Words(line);
    // A line of fewer than two words names no page and is dropped.
    if (words.size() < 2) continue;
    for (PageView* page : pages_)
      if (page->name_ == words[1]) page->Reported(words);
  }
}

// The program could not start or died: the places stay blank until the next start.
void PagesProcess::Lost() {
  // Returns at once when End or an earlier signal has already given the process up.
  if (!process_) return;
  std::cerr << "tarvo-client: the pages program ended (" << process_->errorString().toStdString()
            << "); the pages stay blank\n";
  QProcess* lost = process_;
  process_ = nullptr;
  for (PageView* page : pages_) page->Unembed();
  buffer_.clear();
  lost->disconnect(this);
  // deleteLater, because this runs inside the process's own signal.
  lost->deleteLater();
  emit failed();
}

}  // namespace tarvo
