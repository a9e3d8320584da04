// What the client costs while it sits in the tray. Runs the demo client (the program's own start
// with --demo) under the display it is given, logs in, connects, hides the main window to the
// tray and measures, over a fixed time, the memory (PSS) and CPU time of the client and all its
// child processes (the pages program, tarvo-pages, with its browser processes while the window
// is shown, none once it is hidden); then runs a minimal reference program, a Qt window with one
// web view showing the demo's news page (bench_tray_light_reference, a program of its own so that
// the driven client does not carry the web engine), and measures it the same way; and prints the
// ratios. Targets: hidden and connected, at most 0.4 x the reference's memory and at most 0.5 %
// of one core.
//
// Needs a display: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_tray_light
// (QT_QPA_PLATFORM=offscreen works too). Options: --seconds N (the measured span, default 20),
// --verbose (each process's memory at the end of each span, on standard error).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/deployment_choice.h"
#include "demo/demo_environment.h"
#include "protocol/endpoints.h"
#include "service_client/service_client.h"
#include "ui/client_app.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/page_view.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kDefaultSeconds = 20;
constexpr auto kSettle = 5s;          // after the hide or the load, before measuring
constexpr auto kStageTimeout = 120s;  // each step of the driven client
constexpr auto kShownSpan = 5s;       // the shown window's memory, for comparison
constexpr auto kSampleEvery = 1s;
constexpr char kReferenceProgram[] = "bench_tray_light_reference";  // beside this one
constexpr char kMark[] = "bench: ";  // the children's reports on their standard output

// --- The driven client (child process) ---------------------------------------------------------

void Report(const char* what) {
  std::printf("%s%s\n", kMark, what);
  std::fflush(stdout);
}

template <typename W>
W* Visible() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<W*>(widget); found && found->isVisible()) return found;
  return nullptr;
}

// Plays the user: logs in with the demo account, waits for the main window's start-up, presses
// "启动加速", waits for the link, reports "connected"; on "hide" from the bench, hides the window
// as the tray does and reports "hidden" once the pages are released.
class ClientDriver : public QObject {
 public:
  ClientDriver() {
    connect(&poll_, &QTimer::timeout, this, [this] { Step(); });
    poll_.start(100);
    started_ = Clock::now();
  }

 private:
  enum class Stage { logIn, connect, link, waitForHide, hide, done };

  void Fail(const char* why) {
    std::fprintf(stderr, "bench client: %s\n", why);
    std::fflush(nullptr);
    std::_Exit(1);
  }

  void Step() {
    if (stage_ != Stage::waitForHide && stage_ != Stage::done &&
        Clock::now() - started_ > kStageTimeout)
      Fail("the demo client did not get there in time");
    if (auto* box = Visible<QMessageBox>()) {  // nothing in this path should ask anything
      std::fprintf(stderr, "bench client: closed a message: %s\n", qPrintable(box->text()));
      box->close();
    }
    switch (stage_) {
      case Stage::logIn:
        if (auto* login = Visible<tarvo::LoginDialog>()) {
          Type(login->findChild<QLineEdit*>("userNameEdit"), tarvo::DemoEnvironment::UserName());
          Type(login->findChild<QLineEdit*>("passwordEdit"), tarvo::DemoEnvironment::Password());
          login->findChild<QPushButton*>("loginButton")->click();
          Next(Stage::connect);
        }
        break;
      case Stage::connect:
        if (tarvo::MainWindow* window = Visible<tarvo::MainWindow>()) {
          auto* news = qobject_cast<tarvo::PageView*>(window->widget(tarvo::MainControl::newsPage));
          auto* connectButton = Button(*window, tarvo::MainControl::connectButton);
          if (news && !news->url().isEmpty() && connectButton->isEnabled()) {
            connectButton->click();
            Next(Stage::link);
          }
        }
        break;
      case Stage::link:
        if (tarvo::MainWindow* window = Visible<tarvo::MainWindow>();
            window && Button(*window, tarvo::MainControl::disconnectButton)->isEnabled()) {
          window_ = window;
          Next(Stage::waitForHide);
          commands_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
          connect(commands_, &QSocketNotifier::activated, this, [this] { ReadCommand(); });
          Report("connected");
        }
        break;
      case Stage::hide:
        if (window_->pagesReleased()) {
          Next(Stage::done);
          Report("hidden");
          poll_.stop();  // the driver must not wake the client while it is measured
        }
        break;
      case Stage::waitForHide:
      case Stage::done:
        break;
    }
  }

  void ReadCommand() {
    char buffer[64];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      commands_->setEnabled(false);
      return;
    }
    if (stage_ == Stage::waitForHide && std::string(buffer, n).find("hide") != std::string::npos) {
      window_->hide();  // what the tray does with the minimised window
      Next(Stage::hide);
    }
  }

  static void Type(QLineEdit* edit, const std::string& text) {
    QString value = QString::fromStdString(text);
    edit->setText(value);
    emit edit->textEdited(value);
  }
  static QPushButton* Button(tarvo::MainWindow& window, tarvo::MainControl control) {
    return qobject_cast<QPushButton*>(window.widget(control));
  }
  void Next(Stage stage) {
    stage_ = stage;
    started_ = Clock::now();
  }

  QTimer poll_;
  Stage stage_ = Stage::logIn;
  Clock::time_point started_;
  tarvo::MainWindow* window_ = nullptr;
  QSocketNotifier* commands_ = nullptr;
};

void StartDriver() {
  QTimer::singleShot(0, [] { new ClientDriver; });  // lives until the process ends
}

int RunDrivenClient(char* program) {
  qAddPreRoutine(StartDriver);
  tarvo::PagesProcess::UseProgram(TARVO_PAGES_PROGRAM);  // the one of this build
  char demo[] = "--demo";
  char* arguments[] = {program, demo, nullptr};
  return tarvo::RunClient(2, arguments);
}

// --- Measuring (the bench itself) ---------------------------------------------------------------

struct ProcessStat {
  pid_t parent = 0;
  long long ticks = 0;  // CPU time of the process and of its children it has collected
};

std::optional<ProcessStat> ReadStat(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  if (f.size() < 15) return std::nullopt;
  ProcessStat stat;
  stat.parent = static_cast<pid_t>(std::stol(f[1]));
  // utime, stime, cutime, cstime: what an ended child used stays counted with its parent.
  for (int i = 11; i <= 14; ++i) stat.ticks += std::stoll(f[i]);
  return stat;
}

// `root` and every process below it.
std::map<pid_t, ProcessStat> Tree(pid_t root) {
  std::map<pid_t, ProcessStat> all;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (std::optional<ProcessStat> stat = ReadStat(pid)) all[pid] = *stat;
  }
  std::map<pid_t, ProcessStat> tree;
  if (!all.count(root)) return tree;
  tree[root] = all[root];
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, stat] : all)
      if (!tree.count(pid) && tree.count(stat.parent)) {
        tree[pid] = stat;
        grew = true;
      }
  }
  return tree;
}

// A field of /proc/PID/smaps_rollup, in kB.
long long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(file, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stoll(line.substr(field.size() + 1));
  return 0;
}

// Whether `pid` runs the pages program or one of its browser processes.
bool OfPagesProgram(pid_t pid, const std::map<pid_t, ProcessStat>& tree) {
  for (pid_t at = pid; tree.count(at); at = tree.at(at).parent) {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/" + std::to_string(at) + "/exe", error);
    if (!error && program.filename() == "tarvo-pages") return true;
  }
  return false;
}

struct Sample {
  double pssMb = 0;
  double rssMb = 0;
  std::size_t processes = 0;
  std::size_t pagesProcesses = 0;  // the pages program and its browser processes
  long long ticks = 0;
};

Sample Measure(pid_t root) {
  Sample sample;
  std::map<pid_t, ProcessStat> tree = Tree(root);
  for (const auto& [pid, stat] : tree) {
    sample.pssMb += RollupKb(pid, "Pss") / 1024.0;
    sample.rssMb += RollupKb(pid, "Rss") / 1024.0;
    sample.ticks += stat.ticks;
    ++sample.processes;
    if (OfPagesProgram(pid, tree)) ++sample.pagesProcesses;
  }
  return sample;
}

bool verbose = false;  // --verbose: each process at the end of each span

void PrintProcesses(pid_t root) {
  for (const auto& [pid, stat] : Tree(root)) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string command;
    std::getline(file, command);
    for (char& c : command)
      if (c == '\0') c = ' ';
    std::fprintf(stderr, "    %7d %7.1f MB PSS %7.1f MB RSS  %.100s\n", pid,
                 RollupKb(pid, "Pss") / 1024.0, RollupKb(pid, "Rss") / 1024.0, command.c_str());
  }
}

struct Span {
  double pssMb = 0;  // mean of the samples
  double rssMb = 0;
  std::size_t processes = 0;       // at the end
  std::size_t pagesProcesses = 0;  // of them, the pages program's
  double cpuPercent = 0;           // of one core
};

Span MeasureSpan(pid_t root, std::chrono::seconds length) {
  Sample first = Measure(root);
  auto start = Clock::now();
  Span span;
  int samples = 0;
  Sample last = first;
  while (Clock::now() - start < length) {
    std::this_thread::sleep_for(kSampleEvery);
    last = Measure(root);
    span.pssMb += last.pssMb;
    span.rssMb += last.rssMb;
    ++samples;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  span.pssMb /= samples;
  span.rssMb /= samples;
  span.processes = last.processes;
  span.pagesProcesses = last.pagesProcesses;
  if (verbose) PrintProcesses(root);
  span.cpuPercent = 100.0 * static_cast<double>(last.ticks - first.ticks) /
                    static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
  return span;
}

// A child process running `program` with `arguments` (the first its name), talking through
// pipes.
class Child {
 public:
  Child(const fs::path& program, std::vector<std::string> arguments) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      std::perror("pipe");
      std::exit(1);
    }
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Child() { End(); }

  pid_t pid() const { return pid_; }
  void Send(const std::string& line) {
    std::string text = line + "\n";
    if (::write(toChild_, text.data(), text.size()) < 0) std::perror("write");
  }
  // Waits for the report `what`; false when the child ended or the time ran out.
  bool WaitFor(const std::string& what, std::chrono::seconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line == std::string(kMark) + what) return true;
      }
      pollfd fd{fromChild_, POLLIN, 0};
      if (::poll(&fd, 1, 200) > 0) {
        char chunk[4096];
        ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return false;
  }
  // SIGTERM (the client restores what it changed), then SIGKILL for what is left of its tree.
  void End() {
    if (pid_ <= 0) return;
    std::map<pid_t, ProcessStat> tree = Tree(pid_);
    ::kill(pid_, SIGTERM);
    auto deadline = Clock::now() + 15s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    for (const auto& [pid, stat] : tree)
      if (pid != pid_) ::kill(pid, SIGKILL);
    ::close(toChild_);
    ::close(fromChild_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

// HOME and the XDG folders of the children in a new temporary folder.
fs::path PrivateHome() {
  std::string pattern = (fs::temp_directory_path() / "tarvo-bench-tray.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  fs::path home = pattern;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  return home;
}

void PrintSpan(const char* name, const Span& span) {
  std::printf(
      "  %-28s %7.1f MB PSS  %7.1f MB RSS  %2zu processes (%zu of the pages program)  CPU %5.2f "
      "%% of one core\n",
      name, span.pssMb, span.rssMb, span.processes, span.pagesProcesses, span.cpuPercent);
}

int RunBench(const char* program, int seconds) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "No display: run it under a virtual one, e.g.\n"
                 "  xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n",
                 program);
    return 2;
  }
  const auto span = std::chrono::seconds(seconds);
  fs::path home = PrivateHome();

  Span shown, hidden, reference;
  {
    Child client("/proc/self/exe", {program, "--client"});
    if (!client.WaitFor("connected", kStageTimeout * 3)) {
      std::fprintf(stderr, "the demo client did not connect\n");
      return 1;
    }
    std::this_thread::sleep_for(kSettle);
    shown = MeasureSpan(client.pid(), std::chrono::duration_cast<std::chrono::seconds>(kShownSpan));
    client.Send("hide");
    if (!client.WaitFor("hidden", kStageTimeout)) {
      std::fprintf(stderr, "the demo client did not hide its window\n");
      return 1;
    }
    std::this_thread::sleep_for(kSettle);
    hidden = MeasureSpan(client.pid(), span);
  }
  {
    // The same page from a demo service of the bench's own (the client's has ended with it).
    tarvo::Deployment deployment =
        tarvo::ChooseDeployment(std::nullopt, fs::canonical("/proc/self/exe").parent_path());
    tarvo::DemoEnvironment demo(deployment);
    std::string url =
        tarvo::ServiceClient::Url(deployment.fallbackServiceHost, tarvo::endpoints::kNewsPage);
    Child window(fs::canonical("/proc/self/exe").parent_path() / kReferenceProgram,
                 {kReferenceProgram, url});
    if (!window.WaitFor("loaded", kStageTimeout)) {
      std::fprintf(stderr, "the reference program did not load %s\n", url.c_str());
      return 1;
    }
    std::this_thread::sleep_for(kSettle);
    reference = MeasureSpan(window.pid(), span);
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);

  std::printf("The demo client in the tray against one web view, mean of %d s each (%s)\n", seconds,
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb");
  PrintSpan("client, window shown", shown);
  PrintSpan("client, hidden, connected", hidden);
  PrintSpan("reference (one web view)", reference);
  std::printf("memory hidden / reference: %.2f PSS, %.2f RSS (target <= 0.40)\n",
              hidden.pssMb / reference.pssMb, hidden.rssMb / reference.rssMb);
  std::printf("memory hidden / shown:     %.2f PSS\n", hidden.pssMb / shown.pssMb);
  std::printf("CPU hidden: %.2f %% of one core (target <= 0.50 %%)\n", hidden.cpuPercent);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--client") == 0) return RunDrivenClient(argv[0]);
  int seconds = kDefaultSeconds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--verbose]\n", argv[0]);
      return 2;
    }
  }
  if (seconds <= 0) {
    std::fprintf(stderr, "--seconds needs a positive number\n");
    return 2;
  }
  return RunBench(argv[0], seconds);
}
