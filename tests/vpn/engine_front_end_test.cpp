// The engine apart from the main window: a front end of its own asks for a line and is told how
// the link comes and goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace tarvo::testing {
namespace {

// Turns each stage into the label recorded in events; any value outside the switch reads "?".
const char* StageName(LinkStage stage) {
  switch (stage) {
    case LinkStage::Busy:
      return "busy";
    case LinkStage::DialStarted:
      return "dialling";
    case LinkStage::Up:
      return "up";
    case LinkStage::Idle:
      return "idle";
    case LinkStage::IdleRouteSetLocked:
      return "idle, route set locked";
  }
  return "?";
}

// Records what the engine reports, as text, and offers one line.
class RecordingFrontEnd : public LinkObserver, public LineChooser {
 public:
  // What ChosenLine returns; left empty, Connect() without a request starts nothing, as the last
  // test checks.
  ConnectRequest chosen;
  std::vector<std::string> events;

  ConnectRequest ChosenLine() override { return chosen; }
  // No table stands behind this front end, so there is no row to focus and none to offer after a
  // failed one.
  std::weak_ptr<LineRecord> FocusLineTable() override { return {}; }
  std::shared_ptr<LineRecord> ChooseRowAfter(const LineRecord*) override { return nullptr; }

  // Every report becomes "kind: text" in arrival order; status highlighting, traffic and dimming
  // are not recorded.
  void StageChanged(LinkStage stage) override { Add("stage", StageName(stage)); }
  void ShowStatus(const std::string& text) override { Add("status", text); }
  void HighlightStatus() override {}
  void ShowNote(const std::string& text) override { Add("note", text); }
  void ShowLine(const std::string& text) override { Add("line", text); }
  void ShowTraffic(const std::string&) override {}
  void ClearTraffic() override {}
  void DimLinkTexts() override {}
  void ShowMessage(MessageIcon, const std::string& text) override { Add("message", text); }
  void ShowBalloon(const std::string& title, const std::string&) override { Add("balloon", title); }
  void LinkAnnounced(const std::string& balloon) override { Add("announced", balloon); }

 private:
  // The parentheses build a std::string first, since two character pointers cannot be added.
  void Add(const char* kind, const std::string& text) { events.push_back(kind + (": " + text)); }
};

class EngineFrontEndTest : public EngineTest {
 protected:
  // Replaces the engine the base fixture built on the presenter, so this engine reports only to
  // front_ and takes its lines from it.
  EngineFrontEndTest() { RebuildEngine(front_, front_); }
  RecordingFrontEnd front_;
};

// The request names the issued line and per-game routing; 3000 ms of virtual time is the simulated
// default dial, and the window's status is taken first to show the engine never touched it.
TEST_F(EngineFrontEndTest, ALineAskedForIsDialledAndItsLinkReportedWithoutTheWindow) {
  const std::string windowStatus = Status();
  ConnectRequest request;
  request.area = "Asia";
  request.line = kIssuedLine;
  request.routeMode = RouteMode::PerGame;
  request.routeSet = kRouteSet;
  engine_->Connect(request);
  Advance(3000);

  ASSERT_EQ(dialer_.Dials().size(), 1u);
  EXPECT_EQ(LastDialServer(), "198.51.100.3");
  EXPECT_EQ(LastDial().profile.protocol, TunnelProtocol::Pptp);
  EXPECT_EQ(LastDial().profile.userName, kUser);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(session().changes.gameRoutesAdded) << "the request's route set";
  EXPECT_TRUE(HasRouteTo(kGameNet1));
  EXPECT_EQ(front_.events,
            (std::vector<std::string>{
                "stage: busy", "status: Connecting...", "note: Connecting....", "line: Line:SG1",
                "stage: dialling",
                // The second the link came up: announced, then taken up.
                "status: Connected", "note: Connected", "announced: UserName:player1\n2026-12-31",
                "status: Connected", "note: Connected", "stage: up"}));
  EXPECT_EQ(Status(), windowStatus) << "the window is not the engine's";

  front_.events.clear();
  engine_->Disconnect();
  EXPECT_FALSE(session().link.connected);
  EXPECT_FALSE(HasRouteTo(kGameNet1));
  EXPECT_EQ(front_.events, (std::vector<std::string>{
                               "status: disconnecting....", "stage: idle", "note: Disconnected",
                               "status: Disconected"}));
}

// With auto redial on, the line changed while the link is up is the one the redial dials after the
// drop, within 20 s of virtual time.
TEST_F(EngineFrontEndTest, TheRedialTakesTheLineChosenThen) {
  front_.chosen.area = "Asia";
  front_.chosen.line = kOwnLine;
  session().preferences.autoRedialOn = true;
  engine_->Connect();
  Advance(3000);
  ASSERT_TRUE(session().link.connected);
  EXPECT_EQ(LastDialServer(), "198.51.100.1");

  front_.chosen.line = kOwnLine2;  // chosen while the link is up
  dialer_.DropLinks();
  Advance(20000);
  ASSERT_EQ(dialer_.Dials().size(), 2u);
  EXPECT_EQ(LastDialServer(), "198.51.100.2");
}

// No line in front_.chosen: no dial and not even a busy stage is reported.
TEST_F(EngineFrontEndTest, NoLineChosenStartsNothing) {
  engine_->Connect();  // the chooser offers an empty line
  EXPECT_TRUE(dialer_.Dials().empty());
  EXPECT_TRUE(front_.events.empty());
}

}  // namespace
}  // namespace tarvo::testing
