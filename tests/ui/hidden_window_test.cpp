// The main window hidden in the tray: its embedded pages and the browser processes that drew
// them go, and come back showing what they showed; the timers that only redraw its controls rest
// while the ones that watch the link keep ticking.
#include <gtest/gtest.h>
#include <signal.h>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "support/loopback_server.h"
#include "platform/resting_timer.h"
#include "support/main_window_fixture.h"
#include "ui/main_window.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

using testing::MainWindowWorld;

constexpr MainControl kPages[] = {MainControl::bannerPage, MainControl::newsPage,
                                  MainControl::appPage};
constexpr int kPageLoadMs = 30000;
constexpr int kProcessEndMs = 20000;

// A process that has ended (also one that has ended and waits for its parent to collect it).
bool Ended(qint64 pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t end = line.rfind(')');
  return end == std::string::npos || line.compare(end, 4, ") Z ") == 0;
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

  QWebEngineView* Page(MainControl page) {
    return qobject_cast<QWebEngineView*>(window_->widget(page));
  }
  // Runs the event loop until each page of `expected` has finished loading its address.
  bool PagesLoad(const std::map<MainControl, QUrl>& expected) {
    std::map<MainControl, bool> loaded;
    std::vector<QMetaObject::Connection> connections;
    for (const auto& [control, url] : expected)
      connections.push_back(
          QObject::connect(Page(control), &QWebEngineView::loadFinished,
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
  ShowAndStart();
  ASSERT_TRUE(PagesLoad(shown));
  // The news page has moved on by itself (a link followed inside it).
  shown[MainControl::newsPage] = Address("/article.htm");
  Page(MainControl::newsPage)->setUrl(shown[MainControl::newsPage]);
  ASSERT_TRUE(PagesLoad({{MainControl::newsPage, shown[MainControl::newsPage]}}));
  std::vector<qint64> renderers;
  for (MainControl page : kPages) renderers.push_back(Page(page)->page()->renderProcessPid());
  for (qint64 pid : renderers) ASSERT_GT(pid, 0);

  window_->hide();
  ASSERT_TRUE(testing::WaitFor([&] { return window_->pagesReleased(); }));
  EXPECT_TRUE(window_->findChildren<QWebEngineView*>().isEmpty());
  EXPECT_TRUE(window_->findChildren<QWebEnginePage*>().isEmpty());
  for (MainControl page : kPages) EXPECT_EQ(window_->widget(page), nullptr);
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        for (qint64 pid : renderers)
          if (!Ended(pid)) return false;
        return true;
      },
      kProcessEndMs))
      << "a renderer process outlived the pages";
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
  for (MainControl page : kPages) EXPECT_GT(Page(page)->page()->renderProcessPid(), 0);

  // The controller's later addresses reach the views built again.
  QUrl later = Address("/tarvoclient199/gg.htm");
  controller_->state().SetCaption(MainControl::newsPage, later.toString().toStdString());
  EXPECT_EQ(Page(MainControl::newsPage)->url(), later);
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
