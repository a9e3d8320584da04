// The close of the main window: the confirmation while connected and the restore sequence over
// the simulated machine, with the route changes made by the real route steps and network lock.
#include "app/shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "net/address_text.h"
#include "net/network_lock.h"
#include "net/route_journal.h"
#include "platform/kernel_net_facts.h"
#include "platform/sim/sim_net_tables.h"
#include "session/stored_values.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

// Addresses for the service server, the bypass route, the two ends of the ppp link and the game
// network with its mask; Connect and the flag cases build their routes from these.
constexpr char kServer[] = "198.51.100.10";
constexpr char kBypass[] = "203.0.113.9";
constexpr char kClientIp[] = "10.8.0.2";
constexpr char kPeerIp[] = "10.8.0.1";
constexpr char kGameNet[] = "10.99.0.0";
constexpr char kGameMask[] = "255.255.0.0";

// A route as the comparison sees it: where it goes, through what, on which interface.
using RouteKey = std::tuple<AddressValue, AddressValue, AddressValue, uint32_t>;

// Wires a Shutdown to a simulated route table through the real IpHelper and RouteSteps, with a
// journal kept in the world's settings and shutdown steps that only record their names; members
// are declared in the order they depend on each other.
class ShutdownTest : public ::testing::Test {
 protected:
  ShutdownTest() {
    // The trailing empty component leaves a separator at the end of the folder text; the
    // stale-file test puts its files in this folder.
    session().programFolder = (dir.path() / "").string();
    // Area index 1 and the game caption are what the restore is later expected to store as the
    // selection.
    main.state().SetItems(MainControl::areaList, {"电信专线", "网通专线"});
    main.state().SetItemIndex(MainControl::areaList, 1);
    main.state().SetCaption(MainControl::gameNameValue, "魔兽世界");
    // From here on every route change the steps make is written to journal, which the restore must
    // leave empty.
    routes.KeepJournal(&journal);
  }

  Session& session() { return world.app.session; }
  // Sorted, so two readings compare equal whatever order the table lists its rows in.
  std::vector<RouteKey> Routes() {
    std::vector<RouteKey> keys;
    for (const RouteRow& r : sim.ReadRouteTable().rows)
      keys.emplace_back(r.destination, r.mask, r.next_hop, r.index);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  bool HasRouteTo(const char* destination) {
    for (const RouteKey& key : Routes())
      if (std::get<0>(key) == TextToIp(destination)) return true;
    return false;
  }
  // Reads a value under the machine settings key; nullopt when the value is absent.
  std::optional<std::string> Stored(const char* name) {
    auto value = world.settings.Read(SettingsRoot::LocalMachine, kMachineSettingsKey, name);
    if (!value) return std::nullopt;
    return value->text;
  }

  // The connection as the engine leaves it: the lock's routes, the bypass route for all-traffic
  // mode, the link, and a game's routes through it.
  void Connect(bool lock, bool bypass, bool gameRoutes) {
    // Order of the engine's connect: the lock's changes with the server address first, then the
    // bypass route, then the link, and the game routes last because they go through the link's
    // client address.
    session().preferences.networkLock = lock ? NetworkLock::On : NetworkLock::Off;
    LockAtConnect(routes, session(), kServer);
    if (bypass) {
      session().service.bypassAddress = kBypass;
      AddBypassRouteOnce(routes, session());
    }
    sim.AddPppLink("ppp0", TextToIp(kClientIp), TextToIp(kPeerIp));
    if (gameRoutes) {
      routes.gameRoutes[0] = {kGameNet, kGameMask, kClientIp};
      AddGameRoutesOnce(routes, session());
    }
    // Only with this flag set does MayClose ask before closing.
    session().link.connected = true;
  }

  ShutdownSteps RecordingSteps() {
    return {
        [this] { steps.push_back("stop link timers"); },
        [this] { steps.push_back("release hot key"); },
        [this] {
          // Records whether a batch test is still marked running at the moment this step is
          // called.
          steps.push_back(session().lines.speedTestRunning ? "end batch (running)" : "end batch");
        },
        [this] {
          // The link goes first, its routes with it; the client's own routes go after.
          steps.push_back(HasRouteTo(kServer) ? "hang up (server route kept)" : "hang up");
          sim.RemoveLink("ppp0");
        },
        [this] { steps.push_back("free dialer"); },
        {}};
  }

  testing::TempDir dir;
  testing::MainWindowWorld world;
  testing::RecordingMainView view;
  MainWindowController main{world.app, view, world.gameRoutes};
  SimNetTables sim;
  IpHelper helper{sim};
  RouteJournal journal{world.settings};
  RouteSteps routes{helper, world.app.session};
  std::vector<std::string> steps;
  // Declared last, so everything it is given and everything its recording steps use is built
  // first.
  Shutdown shutdown{world.app.session, world.settings, routes, &journal, main, RecordingSteps()};
};

TEST_F(ShutdownTest, CloseIsAskedOnlyWhileConnectedAndNoMinimisesKeepingEverything) {
  EXPECT_TRUE(shutdown.MayClose());
  EXPECT_TRUE(view.questions.empty());

  Connect(/*lock=*/true, /*bypass=*/true, /*gameRoutes=*/true);
  auto connected = Routes();
  struct Case {
    int langMode;
    bool answer;
    const char* question;
  } cases[] = {
      {kLangEnglish, false, "Network is connected, are you sure you want to close it?"},
      {kLangSimplified, false, "VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"},
      {kLangTraditional, true, "VPN正在連接,關閉將斷開VPN連接,您確定要關閉嗎"},
  };
  // For each language the question comes in that language; No returns false and minimises the
  // window once, Yes returns true without minimising.
  for (const Case& c : cases) {
    session().language = c.langMode;
    view.Clear();
    view.answers = {c.answer};
    int minimizes = view.minimizes;
    EXPECT_EQ(shutdown.MayClose(), c.answer);
    EXPECT_EQ(view.questions, std::vector<std::string>{c.question});
    EXPECT_EQ(view.minimizes - minimizes, c.answer ? 0 : 1);
  }
  // Neither answer touches the routes or runs a step, and the shutdown is not marked done.
  EXPECT_EQ(Routes(), connected);
  EXPECT_TRUE(steps.empty());
  EXPECT_FALSE(shutdown.Done());
}

TEST_F(ShutdownTest, RestoreHangsUpThenGivesTheRoutingTableBackInItsOrder) {
  auto before = Routes();
  session().account.loggedIn = true;
  session().lines.speedTestRunning = true;
  Connect(/*lock=*/true, /*bypass=*/true, /*gameRoutes=*/true);
  main.timer(MainTimer::versionCheck).Start();
  ASSERT_NE(Routes(), before);

  // Restore with login, a running batch test, the lock, bypass and game routes, and a running
  // version timer all in place.
  shutdown.RestoreSequence();

  EXPECT_EQ(steps, (std::vector<std::string>{"stop link timers", "release hot key", "end batch",
                                             "hang up (server route kept)", "free dialer"}));
  // Every route the connection and the lock changed is back, and the journal that noted them is
  // emptied.
  EXPECT_EQ(Routes(), before);
  EXPECT_FALSE(session().changes.defaultRouteRemoved);
  EXPECT_FALSE(main.timer(MainTimer::versionCheck).Running());
  EXPECT_FALSE(main.state().Enabled(MainControl::trayIcon));
  EXPECT_TRUE(journal.Read().Empty());
  // The selection, for the next start.
  EXPECT_EQ(Stored(stored::AREACombobox2), "1");
  EXPECT_EQ(Stored(stored::IPCombobox2), "-1");
  EXPECT_EQ(Stored(stored::gameNameValue), "魔兽世界");

  // Once only.
  steps.clear();
  // A second call finds the sequence done and runs no step.
  shutdown.RestoreSequence();
  EXPECT_TRUE(steps.empty());
}

// Each case builds its own world, table and route steps with no journal, so it shows what the
// session flags alone let the restore give back.
TEST_F(ShutdownTest, EachFlagCombinationGivesBackOnlyWhatItRecords) {
  struct Case {
    const char* name;
    bool loginOk, lock, bypass, gameRoutes, disconnectedFirst;
    std::size_t createdAtExit;  // routes the restore creates (the default route)
  } cases[] = {
      {"game routes only", true, false, false, true, false, 0},
      {"all traffic with the lock", true, true, true, false, false, 1},
      {"lock on, disconnected: only the default route", true, true, false, false, true, 1},
      {"no login: no selection written", false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MainWindowWorld world2;
    testing::RecordingMainView view2;
    MainWindowController main2{world2.app, view2, world2.gameRoutes};
    SimNetTables sim2;
    IpHelper helper2{sim2};
    Session& s = world2.app.session;
    RouteSteps routes2{helper2, s};
    std::vector<RouteKey> before;
    for (const RouteRow& r : sim2.ReadRouteTable().rows)
      before.emplace_back(r.destination, r.mask, r.next_hop, r.index);
    std::sort(before.begin(), before.end());

    s.account.loggedIn = c.loginOk;
    s.preferences.networkLock = c.lock ? NetworkLock::On : NetworkLock::Off;
    LockAtConnect(routes2, s, kServer);
    if (c.bypass) {
      s.service.bypassAddress = kBypass;
      AddBypassRouteOnce(routes2, s);
    }
    sim2.AddPppLink("ppp0", TextToIp(kClientIp), TextToIp(kPeerIp));
    if (c.gameRoutes) {
      routes2.gameRoutes[0] = {kGameNet, kGameMask, kClientIp};
      AddGameRoutesOnce(routes2, s);
    }
    // Runs the disconnect's own route steps and drops the link before the restore, so only the
    // lock's default route is left to put back, one create at exit.
    if (c.disconnectedFirst) {
      LockAtDisconnect(routes2, s);
      DeleteGameRoutesAtDisconnect(routes2, s);
      sim2.RemoveLink("ppp0");
    }
    // Creates counted from here on are the restore's own, compared with createdAtExit.
    std::size_t created = sim2.CreateCalls();

    Shutdown shutdown2{s,       world2.settings,
                       routes2, nullptr,
                       main2,   ShutdownSteps{{}, {}, {}, [&] { sim2.RemoveLink("ppp0"); }, {}, {}}};
    shutdown2.RestoreSequence();

    std::vector<RouteKey> after;
    for (const RouteRow& r : sim2.ReadRouteTable().rows)
      after.emplace_back(r.destination, r.mask, r.next_hop, r.index);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(sim2.CreateCalls() - created, c.createdAtExit);
    // The machine settings key exists only when the selection was written, which happens only
    // after a login.
    EXPECT_EQ(world2.settings.KeyExists(SettingsRoot::LocalMachine, kMachineSettingsKey),
              c.loginOk);
  }
}

TEST_F(ShutdownTest, StaleBatchFilesGoAndTheChangedNameServerStays) {
  // Every stale file name is created beside an unrelated .bat, and a changed NameServer is stored
  // for the current user.
  for (const char* name : Shutdown::kStaleFiles) std::ofstream(dir.path() / name) << "route";
  std::ofstream(dir.path() / "other.bat") << "kept";
  world.settings.CreateKey(SettingsRoot::CurrentUser, kUserSettingsKey);
  world.settings.Write(SettingsRoot::CurrentUser, kUserSettingsKey, "NameServer",
                       SettingValue::String("8.8.8.8"));

  shutdown.RestoreSequence();

  for (const char* name : Shutdown::kStaleFiles)
    EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.bat"));
  EXPECT_EQ(world.settings.Read(SettingsRoot::CurrentUser, kUserSettingsKey, "NameServer"),
            SettingValue::String("8.8.8.8"));
}

// The connection's changes are noted in the journal as they are made; removing the link with no
// restore leaves the table as a killed run would.
TEST_F(ShutdownTest, TheJournalGivesBackWhatAKilledRunLeft) {
  auto before = Routes();
  Connect(/*lock=*/true, /*bypass=*/true, /*gameRoutes=*/false);
  sim.RemoveLink("ppp0");  // the run is killed; the link goes with pppd

  // A later run knows nothing but what the journal kept.
  Session fresh;
  RouteSteps later{helper, fresh};
  RouteJournal journal2{world.settings};
  later.KeepJournal(&journal2);
  RouteJournal::Contents left = journal2.Read();
  // Three entries in order: the deleted default route, then the added server and bypass routes.
  ASSERT_EQ(left.entries.size(), 3u);
  EXPECT_EQ(left.entries[0].kind, RouteJournal::Entry::Kind::Deleted);
  EXPECT_EQ(MachineRouteText(left.entries[0].routes[0]),
            "inet table 254 dst 0.0.0.0/0 via 192.168.1.1 dev eth0 metric 100 proto 16 scope 0 "
            "type 1 tos 0");
  EXPECT_EQ(left.entries[1].routes[0].destination, kServer);
  EXPECT_EQ(left.entries[2].routes[0].destination, kBypass);

  // Giving back removes the two added routes, recreates the deleted default one and empties the
  // journal.
  RouteJournal::Restored restored = journal2.GiveBack(later);
  EXPECT_EQ(restored.routesRemoved, 2u);
  EXPECT_EQ(restored.routesPutBack, 1u);
  EXPECT_TRUE(restored.Complete());
  EXPECT_EQ(Routes(), before);
  EXPECT_TRUE(journal2.Read().Empty());

  restored = journal2.GiveBack(later);  // nothing left to do
  EXPECT_TRUE(restored.Nothing());
  EXPECT_EQ(Routes(), before);
}

// A route the kernel refuses at exit (its link is gone) stays in the journal, and the restore
// says so; once the link is back, the next restore puts it back.
TEST(ShutdownJournalTest, ARouteThatCannotComeBackStaysNotedAndIsReported) {
  testing::MainWindowWorld world;
  SimNetTables sim;
  IpHelper helper{sim};
  Session session;
  RouteJournal journal{world.settings};
  RouteSteps routes{helper, session};
  routes.KeepJournal(&journal);
  session.preferences.networkLock = NetworkLock::On;
  LockAtConnect(routes, session, kServer);
  // Connect then disconnect with the lock on leaves no default route and its deletion noted in the
  // journal.
  LockAtDisconnect(routes, session);
  ASSERT_FALSE(routes.HasDefaultRoute());

  ASSERT_TRUE(sim.RemoveLink(SimNetTables::kEthernetName));
  // The refused put-back is reported in notPutBack, and its entry is left in the journal for the
  // next try.
  RouteJournal::Restored restored = journal.GiveBack(routes);
  EXPECT_FALSE(restored.Complete());
  ASSERT_EQ(restored.notPutBack.size(), 1u);
  EXPECT_EQ(journal.Read().entries.size(), 1u);

  // Recreating the link with its /24 address lets the default route be accepted again.
  uint32_t eth = sim.AddLink(SimNetTables::kEthernetName, 1, HardwareAddress{});
  sim.AddAddress(eth, TextToIp(SimNetTables::kEthernetAddress), 24);
  restored = journal.GiveBack(routes);
  EXPECT_TRUE(restored.Complete());
  EXPECT_EQ(restored.routesPutBack, 1u);
  EXPECT_TRUE(routes.HasDefaultRoute());
  EXPECT_TRUE(journal.Read().Empty());
}

// A journal of the earlier format: a default gateway and interface, server and bypass
// destinations. Values that cannot be routes are refused and reported, and change nothing.
TEST(ShutdownJournalTest, AnEarlierJournalIsStillGivenBackAndBadValuesChangeNothing) {
  struct Case {
    const char* name;
    const char* gateway;
    const char* server;
    std::size_t unreadable;  // the bad "change1" line always
  } cases[] = {
      {"earlier journal", SimNetTables::kGatewayAddress, kServer, 1},
      {"a 0.0.0.0 server destination", SimNetTables::kGatewayAddress, "0.0.0.0", 2},
      {"a host name as gateway", "router.lan", kServer, 2},
      {"garbage", "1.2.3", "x|y", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MainWindowWorld world;
    SimNetTables sim;
    IpHelper helper{sim};
    Session session;
    RouteJournal journal{world.settings};
    RouteSteps routes{helper, session};
    routes.KeepJournal(&journal);
    const auto before = sim.ReadMachineRoutes().rows;
    auto& settings = world.settings;
    // Writes the earlier format's values straight into the journal key, as an earlier run would
    // have left them.
    settings.CreateKey(SettingsRoot::LocalMachine, route_journal::kKey);
    auto write = [&](const char* name, const std::string& value) {
      settings.Write(SettingsRoot::LocalMachine, route_journal::kKey, name,
                     SettingValue::String(value));
    };
    write(route_journal::kDefaultGateway, c.gateway);
    write(route_journal::kDefaultInterface, "2");
    write(route_journal::kServerRoute, c.server);
    write("change1",
          "deleted inet table 254 dst 0.0.0.0/0 via 0.0.0.0 dev eth0 metric 0 proto 0 "
          "scope 0 type 1 tos 0");

    // Whatever the values, the machine's routes stay as they were; the unreadable count grows with
    // each bad field, e.g. garbage gives 3: change1, the gateway 1.2.3 and the server x|y.
    RouteJournal::Restored restored = journal.GiveBack(routes);
    EXPECT_EQ(sim.ReadMachineRoutes().rows, before);
    EXPECT_EQ(restored.unreadable.size(), c.unreadable);
  }
}

}  // namespace
}  // namespace tarvo
