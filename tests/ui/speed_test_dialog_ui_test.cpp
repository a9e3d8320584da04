/*
 * Tests that run SpeedTestDialog on a SpeedTestDialogController and a Session, inside the shared
 * test application. The controller holds the dialog's state: its position, captions in the session
 * language and the list of ping replies. The dialog shows that state, and its retry button calls
 * the controller's retry callback. Replies go in through ICMPReply with the line's name. The
 * fixture routes the dialog's message boxes to a hook that records their text, so no modal box
 * blocks a test.
 */
#include "ui/speed_test_dialog.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "qt_test_support.h"
#include "util/chinese.h"

namespace tarvo {
namespace {

// A successful ping reply that took `ms` milliseconds.
PingResult Reply(int ms) {
  PingResult result;
  result.outcome = PingOutcome::kReply;
  result.elapsed = std::chrono::milliseconds(ms);
  return result;
}

QStringList Shown(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

class SpeedTestDialogUiTest : public ::testing::Test {
 protected:
  SpeedTestDialogUiTest() {
    session_.language = kLangSimplified;
    controller_.SetRetry([this] { ++retries_; });
    // Records message texts instead of showing a box.
    dialog_.messageHook = [this](MessageIcon, const std::string& text) {
      messages_.push_back(text);
    };
  }

  QApplication& app_ = testing::TestApplication();  // before any widget
  Session session_;
  SpeedTestDialogController controller_{session_};
  QWidget mainWindow_;
  // Declared after its parent, so it is destroyed first and the parent never deletes a member
  // object.
  SpeedTestDialog dialog_{controller_, session_, &mainWindow_};
  int retries_ = 0;
  std::vector<std::string> messages_;
};

TEST_F(SpeedTestDialogUiTest, OpensWithoutBlockingWhereTheControllerPlacesIt) {
  mainWindow_.show();
  // The controller places the dialog at the point it is given.
  controller_.Show({400, 70});
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(dialog_.isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(dialog_.pos(), QPoint(400, 70));
  EXPECT_EQ(dialog_.size(), QSize(254, 205));
  EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize());  // a single, fixed border
  Qt::WindowFlags flags = dialog_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // The main window still takes input while the dialog is open.
  EXPECT_TRUE(mainWindow_.isEnabled());
}

TEST_F(SpeedTestDialogUiTest, CaptionsAreSetInTheLanguageOfEachShow) {
  const struct {
    int lang;
    std::string title, button;
  } cases[] = {
      {kLangSimplified, "速度测试", "重新测试"},
      {kLangEnglish, "Test Speed", "Retry Test"},
      {kLangTraditional, ToTraditional("速度测试"), ToTraditional("重新测试")},
  };
  for (const auto& c : cases) {
    session_.language = c.lang;
    // Each Show reads the session language again, so one dialog changes captions between shows.
    controller_.Show({10, 10});
    EXPECT_EQ(dialog_.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog_.retryButton()->text().toStdString(), c.button);
  }
}

TEST_F(SpeedTestDialogUiTest, ListsEachReplyAndRetryClearsTheList) {
  controller_.Show({10, 10});
  // The text up to the comma names the line. 23 ms shows as "time=23 ms", 0 ms as "time<1 ms", and
  // 1000 ms as a timeout.
  controller_.ICMPReply(Reply(23), "HK,Fast");
  controller_.ICMPReply(Reply(0), "HK,Fast");
  controller_.ICMPReply(Reply(1000), "HK,Fast");
  EXPECT_EQ(Shown(dialog_.list()),
            (QStringList{"HK:  time=23 ms", "HK:  time<1 ms", "Request timed out."}));
  EXPECT_EQ(dialog_.list()->objectName(), "replyList");

  // A retry empties the list and calls the callback once.
  dialog_.retryButton()->click();
  EXPECT_EQ(dialog_.list()->count(), 0);
  EXPECT_EQ(retries_, 1);

  controller_.ICMPReply(Reply(5), "");  // the line list lost its text meanwhile
  EXPECT_EQ(messages_, (std::vector<std::string>{"发生错误，请关闭程序再重新运行"}));
  // An empty line name raises the error message, and the reply is still listed with an empty name
  // before the colon.
  EXPECT_EQ(Shown(dialog_.list()), (QStringList{":  time=5 ms"}));
}

TEST_F(SpeedTestDialogUiTest, ControllerGoesOnAfterItsDialogIsGone) {
  SpeedTestDialogController controller(session_);
  {
    // This dialog has no parent and is destroyed at the end of the block, before the controller.
    SpeedTestDialog dialog(controller, session_);
    controller.Show({0, 0});
  }
  controller.Show({5, 5});  // no window any more: only the state changes
  controller.ICMPReply(Reply(3), "HK");
  // The reply is kept in the controller's state; a name without a comma is used whole.
  EXPECT_EQ(controller.state().Items(SpeedTestControl::replyList),
            (std::vector<std::string>{"HK:  time=3 ms"}));
}

}  // namespace
}  // namespace tarvo
