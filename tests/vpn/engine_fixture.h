#pragma once
// The connection engine over simulated platforms: virtual time, the simulated dialer whose links
// appear in a simulated routing table (the demo machine: eth0 with a default route through
// 192.168.1.1), the simulated L2TP system, browser data and firewall, a main window controller with
// a recording view and the engine's presenter on it, and the reference service on loopback with a test database whose lines answer
// the credential query in each of its forms.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account/account_checks.h"
#include "app/main_link_presenter.h"
#include "app/main_window_controller.h"
#include "net/route_steps.h"
#include "net/table_listings.h"
#include "platform/linux/curl_http_client.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_browser_data.h"
#include "platform/sim/recording_firewall.h"
#include "platform/sim/sim_dialer.h"
#include "platform/sim/sim_l2tp_system.h"
#include "platform/sim/sim_link_tables.h"
#include "platform/sim/sim_net_tables.h"
#include "platform/sim/virtual_scheduler.h"
#include "reference_service.h"
#include "service_client/service_client.h"
#include "service_database.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"
#include "vpn/vpn_engine.h"

namespace tarvo::testing {

// How long a hang-up of the simulated dialer takes in these tests.
inline constexpr int kHangUpMs = 100;

// The account of the test database.
inline constexpr char kUser[] = "player1";
inline constexpr char kPassword[] = "Secret2026";

// Lines of the test database (area "Asia"), by how the service answers the credential query.
inline constexpr char kOwnLine[] = "HK1";       // 198.51.100.1: the account's own credentials (T)
inline constexpr char kOwnLine2[] = "HK2";      // 198.51.100.2: own credentials as well
inline constexpr char kIssuedLine[] = "SG1";    // 198.51.100.3: issued name and password (U S1 W)
inline constexpr char kPrefixedLine[] = "JP1";  // 198.51.100.4: prefixed name (X S2 U)
inline constexpr char kIssuedUser[] = "issued-user";
inline constexpr char kIssuedPassword[] = "Issued#Pass1";
inline constexpr char kLinePrefix[] = "vip\\";

// The client's line list for those lines, every one marked `mark` ("{address}" placeholders).
std::string LineListOf(const std::string& mark);

// The route list of the per-game tests: set "dnf" with two ranges.
inline constexpr char kRouteSet[] = "dnf";
inline constexpr char kGameNet1[] = "192.0.2.0";
inline constexpr char kGameNet2[] = "203.0.113.128";

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  // The line list replaced by `text` ("{address}" placeholders), area 0 and line 0 chosen.
  void SetLineList(const std::string& text);
  // `name` selected in the line list and focused in the table.
  void ChooseLine(const std::string& name);
  // The route sets and the chosen set (index into {"全部游戏", "dnf"}); tab 0.
  void ChooseRouteSet(int index);

  // A new engine, over the platform bundle as it is now, in place of the fixture's; shown by the
  // main window's presenter, or by `observer` taking its lines from `chooser`.
  void RebuildEngine();
  void RebuildEngine(LinkObserver& observer, LineChooser& chooser);

  // "启动加速" and the time for the default dial to come up (3 s).
  void ConnectAndWaitUp();
  void Advance(uint64_t ms) { scheduler_.Advance(ms); }

  WindowState<MainControl>& state() { return main_->state(); }
  Session& session() { return app_.session; }
  const std::string& Status() { return state().Caption(MainControl::linkStatusLabel); }
  std::vector<std::string> Running() const { return scheduler_.RunningTimers(); }
  bool TimerRunning(MainTimer id) { return main_->timer(id).Running(); }
  bool TimerRunning(LinkTimer id) { return engine_->timer(id).Running(); }
  // The dial made last, with the entry and credentials it used.
  const SimDialer::DialRecord& LastDial() const { return dialer_.Dials().back(); }
  std::string LastDialServer() const { return LastDial().profile.server; }

  // Requests the service received, as "METHOD path status".
  std::vector<std::string> ServiceRequests();
  // Requests to `path` so far, once `expected` of them have been logged or 2 s have passed.
  std::size_t ServiceRequestsTo(const std::string& path, std::size_t expected);
  service::ServiceDatabase& Data();

  // Routes of the simulated machine.
  std::vector<RouteRow> Routes() { return net_.ReadRouteTable().rows; }
  bool HasRouteTo(const std::string& destination);
  bool HasDefaultRoute() { return HasRouteTo("0.0.0.0"); }

  // Which of the controls the busy state disables are enabled.
  bool IdleControls();
  bool BusyControls();

  VirtualScheduler scheduler_;
  MemorySettingsStore settings_;
  CurlHttpClient http_;
  SimDialer dialer_{scheduler_};
  SimL2tpSystem l2tp_{settings_};
  RecordingBrowserData browser_;
  RecordingFirewall firewall_;
  SimNetTables net_;
  SimLinkTables linkTables_{net_};
  IpHelper helper_{net_};
  AppContext app_;
  RecordingMainView view_;
  std::unique_ptr<MainWindowController> main_;
  std::unique_ptr<RouteSteps> routes_;
  std::unique_ptr<ServiceClient> service_;
  std::unique_ptr<AccountChecks> checks_;
  int batchTestEnds_ = 0;
  std::unique_ptr<MainLinkPresenter> presenter_;
  std::unique_ptr<VpnEngine> engine_;

  TempDir dir_;
  std::unique_ptr<service::ReferenceService> reference_;
  std::unique_ptr<service::ServiceDatabase> data_;
  std::mutex requestsMutex_;
  std::vector<std::string> requests_;
};

}  // namespace tarvo::testing
