// The status report of links whose credentials the service issued.
#include <gtest/gtest.h>

#include "connection_store.h"
#include "engine_fixture.h"
#include "operator_settings.h"
#include "protocol/endpoints.h"
#include "service_time.h"
#include "support/canned_service.h"

namespace tarvo::testing {
namespace {

// Each test here starts on an issued-credential line from the line list, so the links it brings up
// report their status.
class StatusReportTest : public EngineTest {
 protected:
  StatusReportTest() {
    SetLineList(LineListOf("2"));
    ChooseLine(kIssuedLine);
  }
  // Same quiet dial as in the link monitor tests, with the client address the hour-long report
  // expects in its clientip field.
  static SimDialScript QuietDial() {
    SimDialScript script = SimDialScript::ConnectsAfter(3000);
    script.sentBytesPerSecond = script.receivedBytesPerSecond = 0;
    script.clientIp = "10.8.0.77";
    return script;
  }
};

// An hour on an own-password line, spanning many 218-second periods, must send no report.
TEST_F(StatusReportTest, OwnPasswordLinesNeverReport) {
  ChooseLine(kOwnLine);
  ConnectAndWaitUp();
  Advance(3600 * 1000);
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 0), 0u);
}

TEST_F(StatusReportTest, ReportsEvery218SecondsOnceTheLinkIsUp) {
  ConnectAndWaitUp();
  // The first report is due 218 s after the link is up: one millisecond short gives none, the
  // exact moment gives one, and each later period adds one.
  Advance(218000 - 1);
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 0), 0u);
  Advance(1);
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 1), 1u);
  Advance(218000);
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 2), 2u);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(StatusReportTest, ReportAfterAnHourCarriesUnsignedCountersAndTheTimeOnline) {
  CannedService canned;
  dialer_.ScriptNextDial(QuietDial());
  ConnectAndWaitUp();
  // Also the expiry check's backup host: a check that succeeds there would move ServerHost.
  session().service.host = session().service.backupHost = canned.HostAndPort();
  canned.Reply(endpoints::kStatusReport, "ok");
  dialer_.SetTraffic(session().link.link, 3000000000u, 4294967295u);
  // Subtracting the current tick puts the clock one hour after the dial started, which the report
  // sends as 3600000 ms online.
  Advance(3600 * 1000 - scheduler_.TickMs());  // one hour after the dial started
  canned.ClearRequests();
  // A direct ReportStatus after clearing the canned requests yields exactly one report to inspect.
  engine_->statusReport().ReportStatus();

  std::vector<RecordedRequest> reports = canned.Requests(endpoints::kStatusReport);
  ASSERT_EQ(reports.size(), 1u);
  // The counters go out as full unsigned decimals, so 3000000000 and 4294967295 appear unchanged.
  std::vector<std::pair<std::string, std::string>> fields = {
      {"serverip", "198.51.100.3"}, {"userpeerip", "203.0.113.50"},
      {"clientip", "10.8.0.77"},    {"uniqueid", session().link.uniqueId},
      {"username", kUser},          {"xmitdata", "3000000000"},
      {"recvdata", "4294967295"},   {"onlinetime", "3600000"},
  };
  EXPECT_EQ(reports[0].form, fields);
  EXPECT_TRUE(session().link.connected);
}

TEST_F(StatusReportTest, NoReportWithoutALinkAndNothingShownWhenTheServiceIsAway) {
  // With no link up, ReportStatus sends nothing.
  engine_->statusReport().ReportStatus();
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 0), 0u);

  ConnectAndWaitUp();
  // With the reference service stopped, a report that cannot be delivered leaves the link up,
  // shows no message and keeps the timer running.
  reference_->Stop();
  Advance(218000);
  EXPECT_TRUE(session().link.connected);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_TRUE(TimerRunning(LinkTimer::statusReport));
}

TEST_F(StatusReportTest, ReplyEEndsTheLinkLikeTheStopButtonAndTellsTheUser) {
  // Another machine of the same account (limit 1) has been online since before.
  std::optional<service::Account> account = Data().accounts().Find(kUser);
  ASSERT_TRUE(account);
  service::ConnectionReport other;
  other.accountId = account->id;
  other.maxConnections = 1;
  other.uniqueId = "2026030507000000000000";
  other.serverIp = "198.51.100.3";
  int64_t now = service::UnixSeconds(std::chrono::system_clock::now());
  // Registers another fresh connection for the same account with a limit of one, so the account is
  // already at its limit when this link reports.
  ASSERT_TRUE(Data().connections().Report(
      other, now, Data().settings().GetNumber(service::setting::kStaleSeconds)));

  ConnectAndWaitUp();
  Advance(218000);
  EXPECT_EQ(ServiceRequestsTo(endpoints::kStatusReport, 1), 1u);
  // The rejecting reply disconnects as the stop button does: the link is gone, the controls are
  // idle, the report and expiry check are stopped, and one message about the connection limit is
  // shown.
  EXPECT_FALSE(session().link.connected);
  EXPECT_TRUE(dialer_.ActiveLinks().empty());
  EXPECT_TRUE(IdleControls());
  EXPECT_FALSE(TimerRunning(LinkTimer::statusReport));
  EXPECT_FALSE(main_->timer(MainTimer::expiryCheck).Running());
  EXPECT_EQ(Status(), "Disconnected");
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].text,
            "Your account has been beyond the online computer connection number, please check "
            "the previous connection is disconnected");
}

}  // namespace
}  // namespace tarvo::testing
