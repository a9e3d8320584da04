// The pages program as a window uses it: what the two say to each other, the pages' cookies kept
// from one run of the program to the next for as long as the client runs (the session's too), and
// the IP change's clearing of them, through the running program or, with none running, in the
// profile folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "pages/page_messages.h"
#include "qt_test_support.h"
#include "support/loopback_server.h"
#include "ui/page_view.h"
#include "ui/pages_browser_data.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

constexpr int kPageLoadMs = 30000;
constexpr int kProcessEndMs = 20000;

TEST(PageMessagesTest, WordsLinesAndAddresses) {
  using namespace pages;
  EXPECT_EQ(Message({kLoad, "page0", "http://h/a"}), QByteArray("load page0 http://h/a\n"));
  const struct {
    QByteArray line;
    QList<QByteArray> words;
  } lines[] = {
      {"url page1 http://h/%20x", {"url", "page1", "http://h/%20x"}},
      {"  loaded  page0 1 \r", {"loaded", "page0", "1"}},
      {"", {}},
      {"clear-cookies", {"clear-cookies"}},
  };
  for (const auto& l : lines) EXPECT_EQ(Words(l.line), l.words) << l.line.constData();

  QByteArray buffer = "page a 1 2 3\nload a http://h/\nsize a";
  EXPECT_EQ(TakeLines(buffer), (QList<QByteArray>{"page a 1 2 3", "load a http://h/"}));
  EXPECT_EQ(buffer, QByteArray("size a"));  // the unfinished line waits for its end
  buffer += " 4 5\n";
  EXPECT_EQ(TakeLines(buffer), QList<QByteArray>{"size a 4 5"});
  EXPECT_TRUE(buffer.isEmpty());

  // An address travels as one word, whatever it holds, and comes back the same.
  for (const char* text :
       {"http://h/p q?x=a b#frag 1", "http://h/新闻.htm?u=用户&k=a+b%26c", "http://h/a\tb",
        // A choice the game page wrote: the "#" inside its fragment stays a "#".
        "http://h/g.php#WebGameJqId=lol#game=英雄联盟#z=%23"}) {
    QUrl address(QString::fromUtf8(text));
    QByteArray word = AddressWord(address);
    ASSERT_FALSE(word.isEmpty()) << text;
    EXPECT_EQ(Words(Message({kUrl, "page0", word})).size(), 3) << text;
    EXPECT_EQ(AddressOf(word), address) << text;
    EXPECT_EQ(NavigationText(AddressOf(word)), NavigationText(address)) << text;
  }
}

// A service that gives a lasting and a session cookie on /set and notes the cookies each page
// request brings.
class PagesProgramTest : public ::testing::Test {
 protected:
  PagesProgramTest() {
    server_.server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "key=k1; Max-Age=86400; Path=/");
      res.set_header("Set-Cookie", "sid=s1; Path=/");
      res.set_content("<html><body>set</body></html>", "text/html");
    });
    server_.server().Get(
        R"(/page/.*)", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard<std::mutex> lock(mutex_);
          cookies_.push_back(req.get_header_value("Cookie"));
          res.set_content("<html><body>" + req.path + "</body></html>", "text/html");
        });
    server_.Start();
    host_.resize(200, 100);
    page_ = new PageView(pages_, &host_);
    page_->resize(200, 100);
    host_.show();
  }

  // Loads `path` and returns once it has loaded.
  bool Load(const std::string& path) {
    bool loaded = false;
    auto connection =
        QObject::connect(page_, &PageView::loadFinished, [&](bool ok) { loaded = ok; });
    page_->setUrl(QUrl(ToQString(server_.Url(path))));
    bool done = testing::WaitFor([&] { return loaded; }, kPageLoadMs);
    QObject::disconnect(connection);
    return done;
  }
  // The cookies the last page request brought.
  std::string LastCookies() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cookies_.empty() ? "(no request)" : cookies_.back();
  }
  // Ends the program and waits until it has (its engine stores the cookies as it ends).
  bool EndProgram() {
    qint64 pid = pages_.ProcessId();
    pages_.End();
    return testing::WaitFor([&] { return pid == 0 || testing::ProcessEnded(pid); }, kProcessEndMs);
  }

  QApplication& app_ = testing::TestApplication();  // before the widgets
  testing::LoopbackServer server_;
  std::mutex mutex_;
  std::vector<std::string> cookies_;
  QWidget host_;
  PagesProcess pages_;
  PageView* page_ = nullptr;
};

TEST_F(PagesProgramTest, CookiesLastFromRunToRunUntilTheIpChangeClearsThem) {
  // Cleared while the program runs: the program clears them itself.
  pages_.Start();
  ASSERT_TRUE(Load("/set"));
  ASSERT_TRUE(Load("/page/1"));
  EXPECT_EQ(LastCookies(), "key=k1; sid=s1");
  PagesBrowserData().ClearIeCookies();
  ASSERT_TRUE(Load("/page/2"));
  EXPECT_EQ(LastCookies(), "");

  // Kept by the next run of the program.
  ASSERT_TRUE(Load("/set"));
  ASSERT_TRUE(EndProgram());
  pages_.Start();
  ASSERT_TRUE(Load("/page/3"));
  EXPECT_EQ(LastCookies(), "key=k1; sid=s1");

  // Cleared while no program runs (the window in the tray): the next run has none.
  ASSERT_TRUE(EndProgram());
  EXPECT_TRUE(std::filesystem::exists(PagesProcess::ProfileFolder() / "Cookies"));
  PagesBrowserData().ClearIeCookies();
  PagesBrowserData().ClearIeCache();
  EXPECT_FALSE(std::filesystem::exists(PagesProcess::ProfileFolder() / "Cookies"));
  pages_.Start();
  ASSERT_TRUE(Load("/page/4"));
  EXPECT_EQ(LastCookies(), "");
  EndProgram();
}

}  // namespace
}  // namespace tarvo
