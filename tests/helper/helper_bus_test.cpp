// tarvo-helper on a system bus of the test's own, with the real polkitd deciding, inside a
// network namespace of the test's own with the stand-in pppd and pptp as its dial-up programs;
// the callers are unprivileged users in processes of their own.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include <sdbus-c++/sdbus-c++.h>

#include "helper/helper_service.h"
#include "platform/helper_client/helper_connection.h"
#include "platform/helper_client/helper_dialer.h"
#include "platform/helper_client/helper_dns_applier.h"
#include "platform/helper_client/helper_firewall.h"
#include "platform/helper_client/helper_l2tp_system.h"
#include "platform/helper_client/helper_net_tables.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/pppd_dialer.h"
#include "platform/registry.h"
#include "support/netns.h"
#include "support/private_system_bus.h"
#include "support/standins.h"
#include "support/temp_dir.h"
#include "support/within.h"

namespace tarvo {
namespace {

using testing::AllowedUser;
using testing::BusUser;
using testing::CallAs;
using testing::Outcome;
using testing::RefusedUser;
using testing::StayingCaller;
using Route = sdbus::Struct<std::string, std::string>;

constexpr char kServer[] = "198.51.100.11";
constexpr char kUser[] = "tester";
constexpr char kPassword[] = "line-secret";

std::unique_ptr<sdbus::IProxy> Helper() {
  return sdbus::createProxy(sdbus::createSystemBusConnection(), helper::kBusName,
                            helper::kObjectPath);
}

// A connection that stays open while the caller's process lives (it ends by a signal).
sdbus::IProxy* KeptHelper() {
  static std::unique_ptr<sdbus::IProxy> helper = Helper();
  return helper.get();
}

uint32_t Connect(sdbus::IProxy& helper, const std::string& server, bool allTraffic,
                 const std::string& protocol = "pptp") {
  uint32_t handle = 0;
  helper.callMethod("Connect")
      .onInterface(helper::kInterface)
      .withArguments(server, protocol, std::string(kUser), std::string(kPassword), allTraffic)
      .storeResultsTo(handle);
  return handle;
}

// The helper's answer to LinkState: the link's phase, its device, this end's and the server's
// addresses, bytes sent and received, and why it failed.
struct LinkReading {
  std::string phase, device, client, server;
  uint64_t sent = 0, received = 0;
  std::string failure;
};
LinkReading ReadLink(sdbus::IProxy& helper, uint32_t link) {
  LinkReading reading;
  helper.callMethod("LinkState")
      .onInterface(helper::kInterface)
      .withArguments(link)
      .storeResultsTo(reading.phase, reading.device, reading.client, reading.server, reading.sent,
                      reading.received, reading.failure);
  return reading;
}

bool LinkExists() {
  return testing::ShStatus("ip link show ppp0 >/dev/null 2>&1") == 0;
}

// Polls `done` (it runs a program) every 50 ms for at most `limit`; whether it held.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  return testing::Within(limit, done, std::chrono::milliseconds(50));
}

// The body runs in a forked child that ends without the fixture's destructor: the bus, polkitd
// and the helper are ended when the body leaves, however it leaves.
struct EndBusAtExit {
  std::unique_ptr<testing::PrivateSystemBus>& bus;
  std::unique_ptr<StayingCaller>* client = nullptr;  // ended first, while the bus still runs
  ~EndBusAtExit() {
    if (client) client->reset();
    bus.reset();
  }
};

class HelperBusTest : public ::testing::Test {
 protected:
  // Inside the namespace: an ethernet adapter with a default route of each family, the
  // stand-ins as this machine's dial-up programs, the bus with polkitd, and the helper.
  void SetUpMachineAndBus() {
    // No duplicate address detection: the link-local addresses (and their local routes) are
    // in place at once, so that the tables taken before are the settled ones.
    testing::Sh(
        "sysctl -qw net.ipv6.conf.default.accept_dad=0 && "
        "ip link add eth0 type veth peer name eth1 && ip link set eth1 up && ip link set eth0 up "
        "&& ip addr add 192.168.50.2/24 dev eth0 && "
        "ip route add default via 192.168.50.1 dev eth0 proto dhcp metric 100 && "
        "ip neigh replace 192.168.50.1 lladdr 02:00:00:00:50:01 dev eth0 nud permanent && "
        "ip -6 addr add 2001:db8:50::2/64 dev eth0 nodad && "
        "ip -6 route add default via 2001:db8:50::1 dev eth0 metric 1024");
    ASSERT_TRUE(Within(std::chrono::seconds(5), [] {
      return testing::ShStatus("[ $(ip -6 route show table local | grep -c '^local fe80') = 2 ]") ==
             0;
    })) << testing::RoutingTables();
    FileSettingsStore settings(dir_.path() / "machine" / "unused-user.conf",
                               dir_.path() / "machine" / FileSettingsStore::kMachineFileName);
    ASSERT_TRUE(settings.CreateKey(SettingsRoot::LocalMachine, kDialProgramsKey));
    for (const char* program : {"pppd", "pptp", "xl2tpd"})
      settings.Write(SettingsRoot::LocalMachine, kDialProgramsKey, program,
                     SettingValue::String(testing::BuildPath(std::string("standins/") + program)));
    std::filesystem::create_directories(reports_);
    bus_ = std::make_unique<testing::PrivateSystemBus>(dir_.path());
    ASSERT_TRUE(bus_->Ready()) << "polkitd did not come up on the test's bus";
    ASSERT_TRUE(StartHelper());
  }
  bool StartHelper(int idleExitSeconds = 300) {
    return bus_->StartHelper(
        {"TARVO_MACHINE_CONFIG_DIR=" + (dir_.path() / "machine").string(),
         "TARVO_RUNTIME_DIR=" + (dir_.path() / "run").string(),
         "TARVO_STANDIN_REPORT_DIR=" + reports_.string(),
         "TARVO_STANDIN_PASSWORD_HEX=" + testing::StandinPasswordHex(kPassword)},
        idleExitSeconds);
  }

  // A client of the allowed user that locked the machine for the line server (letting
  // `serviceHosts` through as well) and dialled it with all traffic through the tunnel, kept in
  // client_; returns once the link is up.
  void StartLockedAllTrafficClient(const std::vector<std::string>& serviceHosts) {
    client_ = std::make_unique<StayingCaller>(AllowedUser(), [serviceHosts] {
      sdbus::IProxy* helper = KeptHelper();
      return Outcome([&] {
        helper->callMethod("Lock")
            .onInterface(helper::kInterface)
            .withArguments(std::string(kServer), serviceHosts);
        Connect(*helper, kServer, true);
      });
    });
    ASSERT_EQ(client_->Result(), "");
    ASSERT_TRUE(Within(std::chrono::seconds(30), LinkExists)) << "the link did not come up\n"
                                                              << Reports();
  }

  // What the stand-ins reported, for a failure's message.
  std::string Reports() {
    return testing::Sh("cat " + reports_.string() + "/* 2>&1; ip link; ip route");
  }

  testing::TempDir dir_;
  std::filesystem::path reports_ = dir_.path() / "reports";
  std::unique_ptr<testing::PrivateSystemBus> bus_;
  std::unique_ptr<StayingCaller> client_;
};

TEST_F(HelperBusTest, RefusesCallsOutsideTheCallersRightsAndTheWhitelist) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();

    // A link of an allowed user's client, for the calls that name it.
    StayingCaller owner(AllowedUser(), [] {
      sdbus::IProxy* helper = KeptHelper();
      uint32_t handle = Connect(*helper, kServer, false);
      return std::to_string(handle);
    });
    const std::string handleText = owner.Result();
    ASSERT_FALSE(handleText.empty());
    const uint32_t handle = static_cast<uint32_t>(std::stoul(handleText));

    struct Refused {
      const char* what;
      BusUser user;
      std::function<void(sdbus::IProxy&)> call;
      std::string error;  // the error's name and the start of its message
    };
    auto connectTo = [](std::string server) {
      return [server](sdbus::IProxy& helper) { Connect(helper, server, true); };
    };
    auto gameRoutes = [handle](std::vector<Route> routes) {
      return [=](sdbus::IProxy& helper) {
        helper.callMethod("AddGameRoutes")
            .onInterface(helper::kInterface)
            .withArguments(handle, routes);
      };
    };
    auto gameRoute = [gameRoutes](std::string destination, std::string mask) {
      return gameRoutes({Route(destination, mask)});
    };
    auto nameServers = [](std::vector<std::string> servers) {
      return [servers](sdbus::IProxy& helper) {
        helper.callMethod("SetNameServers").onInterface(helper::kInterface).withArguments(servers);
      };
    };
    auto plain = [handle](const char* method) {
      return [method, handle](sdbus::IProxy& helper) {
        if (std::string(method) == "Disconnect")
          helper.callMethod(method).onInterface(helper::kInterface).withArguments(handle);
        else
          helper.callMethod(method).onInterface(helper::kInterface);
      };
    };
    const std::string invalid = helper::kErrorInvalidArgument;
    const std::string refused = helper::kErrorNotAuthorized;
    const std::vector<Refused> table = {
        {"connect without the right", RefusedUser(), connectTo(kServer), refused},
        {"lock without the right", RefusedUser(),
         [](sdbus::IProxy& helper) {
           helper.callMethod("Lock")
               .onInterface(helper::kInterface)
               .withArguments(std::string(kServer), std::vector<std::string>{});
         },
         refused},
        {"name servers without the right", RefusedUser(), nameServers({"192.0.2.53"}), refused},
        {"restore without the right", RefusedUser(), plain("Restore"), refused},
        {"ending another client's link", AllowedUser(), plain("Disconnect"),
         std::string(helper::kErrorNotOwner)},
        {"server with a blank", AllowedUser(), connectTo("198.51.100.11 -x"), invalid + ": server"},
        {"server with a newline", AllowedUser(), connectTo("198.51.100.11\nplugin x.so"),
         invalid + ": server"},
        {"server with ;", AllowedUser(), connectTo("198.51.100.11;reboot"), invalid + ": server"},
        {"server with $", AllowedUser(), connectTo("$(reboot)"), invalid + ": server"},
        {"server with quotes", AllowedUser(), connectTo("\"198.51.100.11\""), invalid + ": server"},
        {"server with single quotes", AllowedUser(), connectTo("'x'"), invalid + ": server"},
        {"default route", AllowedUser(), gameRoute("0.0.0.0", "0.0.0.0"), invalid + ": routes[0]"},
        {"loopback route", AllowedUser(), gameRoute("127.0.0.0", "255.0.0.0"),
         invalid + ": routes[0]"},
        {"loopback route inside a batch", AllowedUser(),
         gameRoutes({Route("203.0.113.0", "255.255.255.0"), Route("198.18.0.0", "255.254.0.0"),
                     Route("127.0.0.0", "255.0.0.0"), Route("192.0.2.0", "255.255.255.0")}),
         invalid + ": routes[2]: a loopback range"},
        {"route with host bits inside a batch", AllowedUser(),
         gameRoutes({Route("203.0.113.0", "255.255.255.0"), Route("198.18.0.1", "255.254.0.0")}),
         invalid + ": routes[1]: the destination has bits set"},
        {"name server that is not an address", AllowedUser(), nameServers({"dns.example"}),
         invalid + ": servers[0]"},
    };
    for (const Refused& row : table) {
      std::function<void(sdbus::IProxy&)> call = row.call;
      const std::string outcome = CallAs(row.user, [call] {
        auto helper = Helper();
        return Outcome([&] { call(*helper); });
      });
      EXPECT_EQ(outcome.rfind(row.error, 0), 0u) << row.what << ": " << outcome;
    }

    // Only root may own the helper's name (the project's bus policy).
    const std::string owning = CallAs(AllowedUser(), [] {
      return Outcome([] { auto impostor = sdbus::createSystemBusConnection(helper::kBusName); });
    });
    EXPECT_NE(owning, "") << "an unprivileged process took the helper's name";

    // The owner may end its own link; then the machine is as it was.
    EXPECT_TRUE(LinkExists() || Within(std::chrono::seconds(10), LinkExists));
    owner.Kill(SIGKILL);
    EXPECT_TRUE(Within(std::chrono::seconds(2), [] { return !LinkExists(); }));
    EXPECT_EQ(testing::RoutingTables(), before);
  });
}

// The client that locked the machine and sent all traffic through the tunnel is killed: the
// helper hangs up and gives everything back.
TEST_F(HelperBusTest, KilledClientsLinkIsHungUpAndTheMachineGivenBack) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus{bus_, &client_};
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();

    StartLockedAllTrafficClient({"192.0.2.10"});
    if (HasFatalFailure()) return;
    // The lock holds: the machine's default routes are set aside, the server kept reachable.
    const std::string locked = testing::RoutingTables();
    EXPECT_EQ(locked.find("default via 192.168.50.1"), std::string::npos) << locked;
    EXPECT_NE(locked.find(std::string(kServer) + " via 192.168.50.1 dev eth0"), std::string::npos)
        << locked;
    EXPECT_EQ(testing::ShStatus("nft list tables | grep -q tarvo"), 0);
    // Root may act on any client's link: a game route onto it, once the helper saw it up.
    std::string added;
    EXPECT_TRUE(Within(std::chrono::seconds(10), [&] {
      added = CallAs(BusUser{0, 0}, [] {
        auto helper = Helper();
        return Outcome([&] {
          helper->callMethod("AddGameRoutes")
              .onInterface(helper::kInterface)
              .withArguments(uint32_t{1},
                             std::vector<Route>{Route("203.0.113.0", "255.255.255.0")});
        });
      });
      return added.find("is not up") == std::string::npos;
    }));
    EXPECT_EQ(added, "");
    const std::string state = CallAs(BusUser{0, 0}, [] {
      auto helper = Helper();
      LinkReading link;
      std::string outcome = Outcome([&] { link = ReadLink(*helper, 1); });
      return outcome.empty() ? link.phase + " " + link.device + " " + link.client : outcome;
    });
    EXPECT_EQ(state, "up ppp0 10.64.0.2");
    EXPECT_NE(testing::RoutingTables().find("203.0.113.0/24 dev ppp0"), std::string::npos)
        << testing::RoutingTables();
    // A batch with one bad route adds none of its routes; a good one adds all of them.
    auto addBatch = [](std::vector<Route> routes) {
      return CallAs(BusUser{0, 0}, [routes] {
        auto helper = Helper();
        return Outcome([&] {
          helper->callMethod("AddGameRoutes")
              .onInterface(helper::kInterface)
              .withArguments(uint32_t{1}, routes);
        });
      });
    };
    const std::string refusedBatch =
        addBatch({Route("198.18.0.0", "255.254.0.0"), Route("224.0.0.0", "240.0.0.0"),
                  Route("192.0.2.0", "255.255.255.0")});
    EXPECT_EQ(refusedBatch.rfind(std::string(helper::kErrorInvalidArgument) + ": routes[1]", 0), 0u)
        << refusedBatch;
    EXPECT_EQ(testing::RoutingTables().find("198.18.0.0/15"), std::string::npos)
        << testing::RoutingTables();
    EXPECT_EQ(addBatch({Route("198.18.0.0", "255.254.0.0"), Route("192.0.2.0", "255.255.255.0")}),
              "");
    const std::string batchAdded = testing::RoutingTables();
    EXPECT_NE(batchAdded.find("198.18.0.0/15 dev ppp0"), std::string::npos) << batchAdded;
    EXPECT_NE(batchAdded.find("192.0.2.0/24 dev ppp0"), std::string::npos) << batchAdded;

    client_->Kill(SIGKILL);
    EXPECT_TRUE(Within(std::chrono::seconds(2),
                       [&] { return !LinkExists() && testing::RoutingTables() == before; }));
    EXPECT_FALSE(LinkExists());
    EXPECT_EQ(testing::RoutingTables(), before);
    EXPECT_NE(testing::ShStatus("nft list tables | grep -q tarvo"), 0) << "the lock's table stays";
  });
}

// The front ends read their link's state every second: the helper answers its client without a
// polkit question each time (only the connect asks), and anybody else, with or without rights,
// reads nothing.
TEST_F(HelperBusTest, ReadingTheLinksStateAsksPolkitNothingAndOnlyItsClientReadsIt) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus{bus_, &client_};
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    testing::BusMonitor monitor(dir_.path() / "monitor.txt");
    ASSERT_TRUE(monitor.Ready());

    constexpr int kPolls = 20;
    client_ = std::make_unique<StayingCaller>(AllowedUser(), [] {
      sdbus::IProxy* helper = KeptHelper();
      std::string states;
      std::string outcome = Outcome([&] {
        const uint32_t handle = Connect(*helper, kServer, false);
        for (int i = 0; i < kPolls; ++i) {
          const std::string state = ReadLink(*helper, handle).phase;
          if (states.find(state) == std::string::npos) states += state + " ";
        }
      });
      return outcome.empty() ? states : outcome;
    });
    const std::string states = client_->Result();
    EXPECT_FALSE(states.empty());
    EXPECT_EQ(states.find("net.tarvo"), std::string::npos) << states;
    EXPECT_EQ(monitor.Calls("LinkState"), kPolls);
    EXPECT_EQ(monitor.Calls("CheckAuthorization"), 1) << "only the connect asks polkit";

    auto readLink = [](uint32_t handle) {
      return [handle] {
        auto helper = Helper();
        return Outcome([&] { ReadLink(*helper, handle); });
      };
    };
    const std::string notOwner = helper::kErrorNotOwner;
    EXPECT_EQ(CallAs(RefusedUser(), readLink(1)).rfind(notOwner, 0), 0u);
    EXPECT_EQ(CallAs(AllowedUser(), readLink(1)).rfind(notOwner, 0), 0u) << "another client";
    EXPECT_EQ(CallAs(RefusedUser(), readLink(7)).rfind(helper::kErrorNoSuchLink, 0), 0u);
    // The refused user reads nothing and still may not connect.
    EXPECT_EQ(CallAs(RefusedUser(),
                     [] {
                       auto helper = Helper();
                       return Outcome([&] { Connect(*helper, kServer, false); });
                     })
                  .rfind(helper::kErrorNotAuthorized, 0),
              0u);
    EXPECT_EQ(monitor.Calls("CheckAuthorization"), 2);
  });
}

// An L2TP link carrying all traffic: xl2tpd keeps no route to its server, so the helper adds
// one the way the machine sent it before, and takes it away with the link.
TEST_F(HelperBusTest, AllTrafficL2tpLinkKeepsItsServerReachableUntilItEnds) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus{bus_, &client_};
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();

    client_ = std::make_unique<StayingCaller>(AllowedUser(), [] {
      sdbus::IProxy* helper = KeptHelper();
      return Outcome([&] { Connect(*helper, kServer, true, "l2tp"); });
    });
    ASSERT_EQ(client_->Result(), "");
    ASSERT_TRUE(Within(std::chrono::seconds(30), LinkExists)) << "the link did not come up\n"
                                                              << Reports();
    const std::string connected = testing::RoutingTables();
    EXPECT_NE(connected.find(std::string(kServer) + " via 192.168.50.1 dev eth0"),
              std::string::npos)
        << connected;
    EXPECT_EQ(connected.find("default via 192.168.50.1"), std::string::npos) << connected;

    client_->Kill(SIGKILL);
    EXPECT_TRUE(Within(std::chrono::seconds(2),
                       [&] { return !LinkExists() && testing::RoutingTables() == before; }));
    EXPECT_EQ(testing::RoutingTables(), before);
  });
}

// The helper itself is killed while a client is connected with the lock on; once it is back, it
// gives back what it left before it takes calls.
TEST_F(HelperBusTest, RestartedHelperGivesBackWhatItsKilledRunLeft) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus{bus_, &client_};
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();

    StartLockedAllTrafficClient({});
    if (HasFatalFailure()) return;
    ::kill(bus_->HelperPid(), SIGKILL);
    bus_->StopHelper();  // reaps it
    EXPECT_NE(testing::RoutingTables(), before) << "the killed helper gave nothing back";

    ASSERT_TRUE(StartHelper());
    EXPECT_FALSE(LinkExists());
    EXPECT_EQ(testing::RoutingTables(), before);
    EXPECT_NE(testing::ShStatus("nft list tables | grep -q tarvo"), 0) << "the lock's table stays";
  });
}

// The backends of a front end run by a user pass the helper's refusals on in the numbers and
// results the controllers know, and change nothing; an allowed user's L2TP readiness is the
// helper's preparation of its own settings.
TEST_F(HelperBusTest, UsersBackendsPassTheHelpersAnswersOn) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    const std::string before = testing::RoutingTables();

    struct Row {
      const char* what;
      BusUser user;
      std::function<std::string(HelperConnection&)> call;
      std::string expected;  // the result, or the start of the error's text
    };
    const std::vector<Row> table = {
        {"a dial without the right", RefusedUser(),
         [](HelperConnection& helper) {
           HelperDialer dialer(helper, nullptr);
           LinkProfile profile = ClientLinkProfile(kServer, TunnelProtocol::Pptp, false);
           profile.userName = kUser;
           profile.password = kPassword;
           LinkId link = 0;
           DialError result = dialer.SaveProfile("1", profile);
           if (result == DialError::None) result = dialer.Dial("1", link);
           return DescribeDialError(result);
         },
         DescribeDialError(DialError::ProgramsUnavailable)},
        {"a lock without the right", RefusedUser(),
         [](HelperConnection& helper) {
           HelperFirewall firewall(helper);
           FirewallRules rules;
           rules.allowed_ipv4 = {kServer};
           rules.hold_ipv4 = true;
           FirewallResult result = firewall.Install(rules);
           return result.ok ? std::string("installed") : result.error;
         },
         helper::kErrorNotAuthorized},
        {"name servers without the right", RefusedUser(),
         [](HelperConnection& helper) {
           HelperDnsApplier dns(helper);
           return std::to_string(
               static_cast<int>(dns.Apply(DnsMechanism::ResolvConfFile, "eth0", {"192.0.2.53"})));
         },
         std::to_string(static_cast<int>(DnsApplyResult::Failed))},
        {"L2TP readiness without the right", RefusedUser(),
         [](HelperConnection& helper) {
           return std::to_string(HelperL2tpSystem(helper).OpenRasManParameters());
         },
         "0"},
        {"restore without the right", RefusedUser(),
         [](HelperConnection& helper) {
           try {
             return helper.Restore();
           } catch (const HelperCallError& error) {
             return error.name();
           }
         },
         helper::kErrorNotAuthorized},
        {"a route that is not a game route onto the client's link", AllowedUser(),
         [](HelperConnection& helper) {
           HelperDialer dialer(helper, nullptr);
           HelperNetTables tables(helper, dialer);
           MachineRoute route;
           route.destination = "203.0.113.0";
           route.prefix = 24;
           route.device = "eth0";
           return std::to_string(tables.AddMachineRoute(route));
         },
         std::to_string(EPERM)},
        {"L2TP readiness", AllowedUser(),
         [](HelperConnection& helper) {
           HelperL2tpSystem l2tp(helper);
           const bool ready = l2tp.OpenRasManParameters();
           return std::to_string(ready) + " " +
                  std::to_string(l2tp.ReadProhibitIpSec().value_or(-1));
         },
         "1 1"},
    };
    for (const Row& row : table) {
      auto call = row.call;
      const std::string outcome = CallAs(row.user, [call] {
        HelperConnection helper;
        return call(helper);
      });
      EXPECT_EQ(outcome.rfind(row.expected, 0), 0u) << row.what << ": " << outcome;
    }
    EXPECT_EQ(testing::RoutingTables(), before);
    EXPECT_FALSE(LinkExists());
    EXPECT_NE(testing::ShStatus("nft list tables | grep -q tarvo"), 0);
    // The helper's own settings hold the L2TP preparation.
    FileSettingsStore settings(dir_.path() / "machine" / "unused-user.conf",
                               dir_.path() / "machine" / FileSettingsStore::kMachineFileName);
    Registry registry(settings, SettingsRoot::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(kRasManParametersKey, false));
    registry.SelectValue(kProhibitIpSecValue);
    EXPECT_EQ(registry.ReadInteger(), std::optional<int32_t>(1));
  });
}

// With nothing to hold, the helper ends by itself (D-Bus activation starts it again), and while
// a client's link is up it stays.
TEST_F(HelperBusTest, EndsWhenIdleAndStaysWhileALinkIsUp) {
  TARVO_IN_NETNS({
    EndBusAtExit endBus(bus_);
    SetUpMachineAndBus();
    if (HasFatalFailure()) return;
    bus_->StopHelper();
    ASSERT_TRUE(StartHelper(1));
    EXPECT_EQ(bus_->WaitForHelperExit(5), 0) << "the idle helper did not end";

    ASSERT_TRUE(StartHelper(1));
    StayingCaller client(AllowedUser(), [] {
      sdbus::IProxy* helper = KeptHelper();
      return Outcome([&] { Connect(*helper, kServer, false); });
    });
    ASSERT_EQ(client.Result(), "");
    EXPECT_EQ(bus_->WaitForHelperExit(3), -1) << "the helper ended with a link up";
    client.Kill(SIGKILL);
    EXPECT_EQ(bus_->WaitForHelperExit(5), 0);
    EXPECT_FALSE(LinkExists());
  });
}

}  // namespace
}  // namespace tarvo
