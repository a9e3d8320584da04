// The connection as a user meets it on the demo: log in, choose a line, "启动加速", see the link
// come up with its counters, change the IP to the next line, "停止加速". Drives the real Qt
// windows over the demo's simulated machine and dialer, in real time. With TARVO_SCREENSHOT_DIR
// set (scripts/screenshots), the window is pictured at each stage.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "account/login_controls.h"
#include "demo/demo_environment.h"
#include "pictured_demo_fixture.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"
#include "ui/client_app.h"
#include "ui/login_dialog.h"
#include "ui/qt_views.h"

namespace tarvo {
namespace {

// The demo's dial takes a few seconds, the counters follow within four more; generous for a
// loaded machine.
constexpr int kLinkUpMs = 20000;

struct Stage {
  int languageEntry;
  const char* suffix;        // of the pictures' names
  const char* connected;     // status label once the link is up
  const char* dataPrefix;    // start of the counters text
  const char* disconnected;  // status label after the stop button
  const char* linePrefix;    // before the line name in the line label
};

constexpr Stage kSimplified{kEntrySimplified, "simplified",   "连接成功",
                            "已加速:",        "连接已经断开", "连接线路："};
constexpr Stage kEnglish{kEntryEnglish, "english", "Connected", "Data:", "Disconected", "Line:"};

class DemoConnectionTest : public testing::PicturedDemoFixture {
 protected:
  SimDialer& dialer() { return machine().dialer(); }
  QPushButton* Button(MainControl control) {
    return qobject_cast<QPushButton*>(window().widget(control));
  }
  bool StatusIs(const char* text) { return Text(MainControl::linkStatusLabel) == QString(text); }

  void RunThePath(const Stage& stage);
};

void DemoConnectionTest::RunThePath(const Stage& stage) {
  ASSERT_TRUE(LogIn(stage.languageEntry));
  Session& session = context_.session;
  ShowMainWindow();  // loads the stored preferences into the session
  // As the settings window would have set them: stay on screen, the hot key changes lines.
  session.preferences.minimizeOnConnect = false;
  session.preferences.hotkeyOn = true;
  session.preferences.autoIpChangeOn = false;
  session.preferences.autoRedialOn = false;

  // The first line of the first area, chosen in the line list and in the table.
  auto* lines = qobject_cast<QComboBox*>(window().widget(MainControl::lineList));
  ASSERT_GE(lines->count(), 2);
  const QString first = lines->itemText(0), second = lines->itemText(1);
  client_->core().main().FocusTableRow(0);

  Button(MainControl::connectButton)->click();
  EXPECT_FALSE(Button(MainControl::connectButton)->isEnabled());
  EXPECT_TRUE(Button(MainControl::disconnectButton)->isEnabled());
  ASSERT_TRUE(testing::WaitFor([&] { return StatusIs(stage.connected); }, kLinkUpMs))
      << ToStdString(Text(MainControl::linkStatusLabel));
  ASSERT_TRUE(testing::WaitFor(
      [&] { return Text(MainControl::linkTrafficLabel).startsWith(stage.dataPrefix); }, kLinkUpMs));
  EXPECT_EQ(Text(MainControl::linkLineLabel), QString(stage.linePrefix) + first);
  EXPECT_TRUE(session.link.connected);
  ASSERT_EQ(dialer().Dials().size(), 1u);
  Picture(std::string("main-connected-") + stage.suffix + ".png");

  // The one-key IP change (the hot key's menu item): the next line comes up.
  window().action(MainControl::changeIpItem)->trigger();
  ASSERT_EQ(dialer().Dials().size(), 2u);
  EXPECT_EQ(lines->currentText(), second);
  ASSERT_TRUE(testing::WaitFor([&] { return StatusIs(stage.connected); }, kLinkUpMs))
      << ToStdString(Text(MainControl::linkStatusLabel));
  EXPECT_EQ(Text(MainControl::linkLineLabel), QString(stage.linePrefix) + second);
  EXPECT_EQ(dialer().ActiveLinks().size(), 1u);
  ASSERT_TRUE(testing::WaitFor(
      [&] { return Text(MainControl::linkTrafficLabel).startsWith(stage.dataPrefix); }, kLinkUpMs));
  Picture(std::string("main-ip-changed-") + stage.suffix + ".png");

  Button(MainControl::disconnectButton)->click();
  EXPECT_TRUE(StatusIs(stage.disconnected)) << ToStdString(Text(MainControl::linkStatusLabel));
  EXPECT_TRUE(Button(MainControl::connectButton)->isEnabled());
  EXPECT_FALSE(Button(MainControl::disconnectButton)->isEnabled());
  EXPECT_FALSE(session.link.connected);
  EXPECT_TRUE(dialer().ActiveLinks().empty());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  Picture(std::string("main-disconnected-") + stage.suffix + ".png");
}

// The end of the program while a line is up with the network lock on (the close after Yes, or a
// termination signal): the demo machine's routing table is as it was before the connect, the
// link is gone, and the program's end comes last.
TEST_F(DemoConnectionTest, TerminatingWhileConnectedWithTheLockGivesTheRoutesBack) {
  ASSERT_TRUE(LogIn(kSimplified.languageEntry));
  Session& session = context_.session;
  ShowMainWindow();
  session.preferences.networkLock = NetworkLock::On;
  SimNetTables& net = machine().net();
  auto routes = [&net] {
    std::vector<std::tuple<AddressValue, AddressValue, AddressValue, uint32_t>> keys;
    for (const RouteRow& r : net.ReadRouteTable().rows)
      keys.emplace_back(r.destination, r.mask, r.next_hop, r.index);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const auto before = routes();
  client_->core().main().FocusTableRow(0);
  Button(MainControl::connectButton)->click();
  ASSERT_TRUE(testing::WaitFor([&] { return StatusIs(kSimplified.connected); }, kLinkUpMs))
      << ToStdString(Text(MainControl::linkStatusLabel)) << " " << messages_.size();
  ASSERT_TRUE(session.changes.defaultRouteRemoved && session.changes.serverRouteAdded);
  ASSERT_NE(routes(), before);

  bool ended = false;
  client_->SetEnd([&] {
    ended = true;
    EXPECT_TRUE(dialer().ActiveLinks().empty());
    EXPECT_EQ(routes(), before);
  });
  client_->Terminate();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(client_->core().main().state().Enabled(MainControl::trayIcon));
}

TEST_F(DemoConnectionTest, ConnectCountersIpChangeAndDisconnectInSimplifiedChinese) {
  RunThePath(kSimplified);
}

TEST_F(DemoConnectionTest, ConnectCountersIpChangeAndDisconnectInEnglish) {
  RunThePath(kEnglish);
}

}  // namespace
}  // namespace tarvo
