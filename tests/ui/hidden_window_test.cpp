// The main window hidden in the tray: the pages program that draws its embedded pages ends with
// the browser processes it started, and comes back with the window, each page showing what it
// showed; the timers that only redraw its controls rest while the ones that watch the link keep
// ticking.
#include <gtest/gtest.h>
#include <signal.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resting_timer.h"
#include "qt_test_support.h"
#include "support/loopback_server.h"
#include "support/main_window_fixture.h"
#include "ui/main_window.h"
#include "ui/page_view.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;

constexpr MainControl kPages[] = {MainControl::bannerPage, MainControl::newsPage,
                                  MainControl::appPage};
constexpr int kPageLoadMs = 30000;
constexpr int kProcessEndMs = 20000;

// `pid` and every process below it (the pages program's browser processes).
std::set<qint64> ProcessTree(qint64 pid) {
  std::map<qint64, std::vector<qint64>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    std::size_t end = line.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    qint64 parent = 0;
    std::istringstream(line.substr(end + 2)) >> state >> parent;
    children[parent].push_back(std::stoll(name));
  }
  std::set<qint64> tree;
  std::vector<qint64> next = {pid};
  while (!next.empty()) {
    qint64 at = next.back();
    next.pop_back();
    if (!tree.insert(at).second) continue;
    for (qint64 child : children[at]) next.push_back(child);
  }
  return tree;
}

class HiddenWindowTest : public ::testing::Test {
 protected:
  HiddenWindowTest() {
    testing::TestApplication();
    server_.server().Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("<html><body>" + req.path + "</body></html>", "text/html");
    });
    server_.Start();
    world_.app.session.service.host = server_.HostAndPort();
    world_.SetLineList("[Area]\nLine-1={10.0.0.1},95%,1,1\n");
    window_ = std::make_unique<MainWindow>();
    window_->messageHook = [](MessageIcon, const std::string&) {};
    controller_ = std::make_unique<MainWindowController>(world_.app, *window_, world_.gameRoutes);
    window_->Attach(*controller_);
  }

  void ShowAndStart() {
    controller_->OnCreate();
    window_->show();
    world_.scheduler.Advance(100);  // the start-up work gives the pages their addresses
    QCoreApplication::processEvents();
  }

  PageView* Page(MainControl page) { return qobject_cast<PageView*>(window_->widget(page)); }
  // Runs the event loop until each page of `expected` has finished loading its address.
  bool PagesLoad(const std::map<MainControl, QUrl>& expected) {
    std::map<MainControl, bool> loaded;
    std::vector<QMetaObject::Connection> connections;
    for (const auto& [control, url] : expected)
      connections.push_back(
          QObject::connect(Page(control), &PageView::loadFinished,
                           [&loaded, control = control](bool ok) { loaded[control] = ok; }));
    bool all = testing::WaitFor(
        [&] {
          for (const auto& [control, url] : expected)
            if (!loaded[control] || Page(control)->url() != url) return false;
          return true;
        },
        kPageLoadMs);
    for (const auto& connection : connections) QObject::disconnect(connection);
    return all;
  }
  bool AllEnded(const std::set<qint64>& processes) {
    return testing::WaitFor(
        [&] {
          for (qint64 pid : processes)
            if (!testing::ProcessEnded(pid)) return false;
          return true;
        },
        kProcessEndMs);
  }
  QUrl Address(const char* path) { return QUrl(ToQString(server_.Url(path))); }

  MainWindowWorld world_;
  testing::LoopbackServer server_;
  std::unique_ptr<MainWindowController> controller_;  // outlives the window
  std::unique_ptr<MainWindow> window_;
};

TEST_F(HiddenWindowTest, PagesGoWithTheirProcessesWhileHiddenAndComeBackShowingTheSameAddresses) {
  std::map<MainControl, QUrl> shown = {
      {MainControl::bannerPage, Address("/tarvoclient199/maintop.htm")},
      {MainControl::newsPage, Address("/tarvoclient199/news.htm")},
      {MainControl::appPage, Address("/tarvoclient199/app.htm")}};
  EXPECT_FALSE(window_->pagesProcess().Running());  // nothing runs before the first show
  ShowAndStart();
  ASSERT_TRUE(PagesLoad(shown));
  // The news page has moved on by itself (a link followed inside it).
  shown[MainControl::newsPage] = Address("/article.htm");
  Page(MainControl::newsPage)->setUrl(shown[MainControl::newsPage]);
  ASSERT_TRUE(PagesLoad({{MainControl::newsPage, shown[MainControl::newsPage]}}));
  qint64 program = window_->pagesProcess().ProcessId();
  ASSERT_GT(program, 0);
  std::set<qint64> browser = ProcessTree(program);
  EXPECT_GT(browser.size(), 1u) << "the pages program started no browser process";

  window_->hide();
  ASSERT_TRUE(testing::WaitFor([&] { return window_->pagesReleased(); }));
  EXPECT_FALSE(window_->pagesProcess().Running());
  EXPECT_TRUE(AllEnded(browser)) << "a process of the pages program outlived the pages";
  // The controller gives the banner another address while the window is hidden: that one wins.
  shown[MainControl::bannerPage] = Address("/tarvoclient199/top.htm");
  controller_->state().SetCaption(MainControl::bannerPage,
                                  shown[MainControl::bannerPage].toString().toStdString());

  window_->show();
  EXPECT_FALSE(window_->pagesReleased());
  for (MainControl page : kPages) {
    ASSERT_NE(Page(page), nullptr);
    EXPECT_EQ(Page(page)->url(), shown[page]);
  }
  EXPECT_TRUE(Page(MainControl::newsPage)->isVisible());
  EXPECT_EQ(Page(MainControl::newsPage)->geometry(), QRect(5, 266, 383, 220));
  ASSERT_TRUE(PagesLoad(shown));
  EXPECT_GT(window_->pagesProcess().ProcessId(), 0);
  EXPECT_NE(window_->pagesProcess().ProcessId(), program);

  // The controller's later addresses reach the pages drawn again.
  QUrl later = Address("/tarvoclient199/gg.htm");
  controller_->state().SetCaption(MainControl::newsPage, later.toString().toStdString());
  EXPECT_EQ(Page(MainControl::newsPage)->url(), later);
  EXPECT_TRUE(PagesLoad({{MainControl::newsPage, later}}));
}

// The pages program dies, or cannot be found: the pages stay blank, the window works on, and the
// next show tries again.
TEST_F(HiddenWindowTest, WithoutThePagesProgramTheWindowWorksOn) {
  ShowAndStart();
  ASSERT_TRUE(PagesLoad({{MainControl::newsPage, Address("/tarvoclient199/news.htm")}}));
  qint64 program = window_->pagesProcess().ProcessId();
  ASSERT_GT(program, 0);
  ::kill(static_cast<pid_t>(program), SIGKILL);
  ASSERT_TRUE(testing::WaitFor([&] { return !window_->pagesProcess().Running(); }));
  controller_->state().SetCaption(MainControl::newsPage,
                                  Address("/tarvoclient199/gg.htm").toString().toStdString());
  EXPECT_EQ(Page(MainControl::newsPage)->url(), Address("/tarvoclient199/gg.htm"));
  EXPECT_TRUE(Page(MainControl::newsPage)->isVisible());

  window_->hide();
  ASSERT_TRUE(testing::WaitFor([&] { return window_->pagesReleased(); }));
  PagesProcess::UseProgram("/nonexistent/tarvo-pages");
  window_->show();
  PagesProcess::UseProgram(TARVO_PAGES_PROGRAM);
  EXPECT_TRUE(testing::WaitFor([&] { return !window_->pagesProcess().Running(); }));
  // The window still answers its user.
  auto* search = qobject_cast<QPushButton*>(window_->widget(MainControl::lineSearchButton));
  ASSERT_NE(search, nullptr);
  search->click();
  QCoreApplication::processEvents();

  window_->hide();
  ASSERT_TRUE(testing::WaitFor([&] { return window_->pagesReleased(); }));
  window_->show();
  EXPECT_TRUE(PagesLoad({{MainControl::newsPage, Address("/tarvoclient199/gg.htm")}}));
}

TEST_F(HiddenWindowTest, RedrawTimersRestWhileHiddenAndTheLinkWatchesKeepTicking) {
  ShowAndStart();
  std::map<std::string, int> ticks;
  auto count = [&ticks](const char* name) { return [&ticks, name] { ++ticks[name]; }; };
  controller_->SetTimerHandler(MainTimer::tableResort, count("tableResort"));
  // The link's timers are the engine's: its counters' timer rests with the window, its watches
  // do not.
  RestingTimer traffic(world_.scheduler, "traffic", 4000, count("traffic"));
  controller_->RestWhileHidden(traffic);
  std::unique_ptr<Timer> linkStatus =
      world_.scheduler.CreateTimer("linkStatus", 1000, count("linkStatus"));
  std::unique_ptr<Timer> redialCheck =
      world_.scheduler.CreateTimer("redialCheck", 20000, count("redialCheck"));
  std::unique_ptr<Timer> statusReport =
      world_.scheduler.CreateTimer("statusReport", 218000, count("statusReport"));
  for (Timer* timer : {static_cast<Timer*>(&traffic), &controller_->timer(MainTimer::tableResort),
                       linkStatus.get(), redialCheck.get()})
    timer->Start();
  world_.scheduler.Advance(4000);
  EXPECT_EQ(ticks["traffic"], 1);
  EXPECT_EQ(ticks["tableResort"], 2);

  window_->hide();
  QCoreApplication::processEvents();
  ticks.clear();
  world_.scheduler.Advance(40000);
  EXPECT_EQ(ticks["traffic"], 0);
  EXPECT_EQ(ticks["tableResort"], 0);
  EXPECT_EQ(ticks["linkStatus"], 40);
  EXPECT_EQ(ticks["redialCheck"], 2);
  // To the parts that own them they still run; a start and a stop while hidden are kept.
  EXPECT_TRUE(traffic.Running());
  EXPECT_FALSE(traffic.Ticking());
  EXPECT_FALSE(controller_->Ticking(MainTimer::tableResort));
  controller_->timer(MainTimer::tableResort).Stop();
  statusReport->Start();  // not a redraw timer: ticks while hidden
  world_.scheduler.Advance(218000);
  EXPECT_EQ(ticks["statusReport"], 1);
  EXPECT_EQ(ticks["traffic"], 0);

  ticks.clear();
  window_->show();
  EXPECT_EQ(ticks["traffic"], 1);  // the counters are drawn at once
  EXPECT_EQ(ticks["tableResort"], 0);
  world_.scheduler.Advance(4000);
  EXPECT_EQ(ticks["traffic"], 2);
  EXPECT_EQ(ticks["tableResort"], 0);
  EXPECT_FALSE(controller_->timer(MainTimer::tableResort).Running());
  EXPECT_TRUE(traffic.Ticking());
  controller_->StopRestingWhileHidden(traffic);
}

}  // namespace
}  // namespace tarvo
