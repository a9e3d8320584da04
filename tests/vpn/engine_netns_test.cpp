// The engine over the real Linux backends inside a network namespace of the test's own: the
// route steps on the kernel's routing table and the pppd dialer running the stand-in pppd and
// pptp (tests/standins), which bring up a TUN "ppp0" link with the client address.
#include <gtest/gtest.h>

#include <cstdlib>

#include "account/account_checks.h"
#include "app/main_link_presenter.h"
#include "app/main_window_controller.h"
#include "net/route_steps.h"
#include "net/table_listings.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/netlink_net_tables.h"
#include "platform/linux/pppd_dialer.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_browser_data.h"
#include "platform/sim/sim_l2tp_system.h"
#include "platform/sim/virtual_scheduler.h"
#include "service_client/service_client.h"
#include "support/main_window_fixture.h"
#include "support/netns.h"
#include "support/standins.h"
#include "support/temp_dir.h"
#include "vpn/vpn_engine.h"

namespace tarvo {
namespace {

constexpr char kPassword[] = "Secret2026";
// The longest wait, in ms, for session.link.connected to turn true.
constexpr int kLinkUpWaitMs = 10000;

class EngineNetnsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::StandinEnvironment standins{dir / "reports", kPassword};
  PppdDialerSettings settings = testing::StandinDialerSettings(dir.path());
};

TEST_F(EngineNetnsTest, PerGameLinkRoutesTheGameThroughPppAndTheDisconnectRemovesThem) {
  // All objects are built inside the macro's block so the netlink tables and the pppd dialer act
  // on this test's namespace; after the disconnect both game ranges and ppp0 must be gone.
  TARVO_IN_NETNS({
    VirtualScheduler scheduler;
    MemorySettingsStore store;
    CurlHttpClient http;
    PppdDialer dialer(settings, &scheduler);
    SimL2tpSystem l2tp(store);
    RecordingBrowserData browser;
    NetlinkNetTables net;
    IpHelper helper(net);

    AppContext app;
    app.deployment = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
    app.platform.scheduler = &scheduler;
    app.platform.settings = &store;
    app.platform.http = &http;
    app.platform.net = &net;
    app.platform.dialer = &dialer;
    app.platform.l2tp = &l2tp;
    app.platform.browser = &browser;
    Session& session = app.session;
    session.language = kLangEnglish;
    session.account.userName = "player1";
    session.account.password = kPassword;
    session.service.host = "127.0.0.1:9";  // never asked: the line's mark is "1"
    session.catalogue.lineList = IniDocument::Parse(testing::WithScrambledAddresses(
        "[Asia]\nHK1={203.0.113.7},95%,1,1\n", app.deployment.scramble));
    session.catalogue.routeList =
        IniDocument::Parse("[dnf]\n1=192.0.2.0|255.255.255.0\n2=198.51.100.128|255.255.255.128\n");

    testing::RecordingMainView view;
    RouteSteps routes(helper, session);
    MainWindowController main(app, view, routes.gameRoutes);
    ServiceClient service(http, session, app.deployment);
    AccountChecks checks(view, main.state(), service, [&main] { main.DisconnectLink(); });
    main.UseAccountChecks(&checks);
    MainLinkPresenter presenter(main, view);
    VpnEngine engine(LinkParts{app, presenter, presenter, routes, service, main});
    presenter.Attach(engine);

    main.selection().RebuildAreas();
    main.SelectArea(0);
    main.FocusTableRow(0);
    main.games().SetRouteSets({"全部游戏", "dnf"});
    main.state().SetItemIndex(MainControl::routeSetList, 1);

    main.ConnectChosenLine();
    ASSERT_NE(session.link.link, 0u) << main.state().Caption(MainControl::linkStatusLabel);
    ASSERT_TRUE(WaitUntil([&] { return session.link.connected; }, kLinkUpWaitMs, &scheduler))
        << main.state().Caption(MainControl::linkStatusLabel);
    EXPECT_EQ(main.state().Caption(MainControl::linkStatusLabel), "Connected");
    EXPECT_TRUE(session.changes.gameRoutesAdded);
    std::string table = testing::Sh("ip -4 route show");
    EXPECT_NE(table.find("192.0.2.0/24 dev ppp0"), std::string::npos) << table;
    EXPECT_NE(table.find("198.51.100.128/25 dev ppp0"), std::string::npos) << table;
    EXPECT_EQ(table.find("default"), std::string::npos) << "per-game mode adds no default route";
    EXPECT_FALSE(std::filesystem::exists(dialer.PeerFile(session.link.entryName)))
        << "the profile goes once the link is up";

    main.DisconnectLink();
    EXPECT_FALSE(session.changes.gameRoutesAdded);
    EXPECT_EQ(session.link.link, 0u);
    table = testing::Sh("ip -4 route show");
    EXPECT_EQ(table.find("192.0.2.0"), std::string::npos) << table;
    EXPECT_EQ(table.find("198.51.100.128"), std::string::npos) << table;
    EXPECT_NE(testing::ShStatus("ip link show ppp0 2>/dev/null"), 0)
        << "the link is gone after the hang-up";
  });
}

}  // namespace
}  // namespace tarvo
