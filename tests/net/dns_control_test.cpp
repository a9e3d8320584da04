#include "net/dns_control.h"

#include <gtest/gtest.h>

#include "app/session.h"
#include "fixed_net_tables.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_dns_applier.h"
#include "util/registry.h"

namespace tarvo {
namespace {

using testing::Adapter;

using testing::FixedNetTables;

constexpr char kClient[] = "10.8.0.5";

class DnsControlTest : public ::testing::Test {
 protected:
  DnsControlTest() {
    // The VPN link's adapter has the client address as its gateway; a look-alike adapter whose
    // address starts with the client address comes first.
    tables.adapters = {Adapter("eth0", 2, "192.168.1.100", "192.168.1.1"),
                       Adapter("tap9", 3, "10.8.0.55", ""), Adapter("ppp0", 4, kClient, kClient)};
    LoadGameRoutes();
  }
  void LoadGameRoutes() { routerlist[0] = {"1.2.3.0", "255.255.255.0", kClient}; }
  std::optional<std::string> NameServer(const std::string& adapter) {
    auto value =
        store.Read(SettingsRoot::LocalMachine, kTcpipInterfacesKey + adapter, kNameServerValue);
    if (!value) return std::nullopt;
    return value->text;
  }
  void Store(const std::string& adapter, const char* name, const std::string& text) {
    Registry registry(store, SettingsRoot::LocalMachine);
    registry.OpenKey(kTcpipInterfacesKey + adapter, true);
    registry.SelectValue(name);
    registry.WriteStr(text);
  }

  FixedNetTables tables;
  IpHelper helper{tables};
  Tmyrouters routerlist = Tmyrouters(kRouteListCapacity);
  Session session;
  MemorySettingsStore store;
  RecordingDnsApplier applier;
  DnsControl dns{helper, routerlist, session, store, &applier};
};

TEST_F(DnsControlTest, AdaptersAreFoundByGatewayAndByClientAddress) {
  EXPECT_EQ(dns.AdapterByGateway(kClient), "ppp0");
  EXPECT_EQ(dns.AdapterByGateway("192.168.1.1"), "eth0");
  EXPECT_EQ(dns.AdapterByGateway("10.9.9.9"), std::nullopt);
  // The address line is matched by containment: 10.8.0.5 is found in 10.8.0.55 first.
  EXPECT_EQ(dns.AdapterByClientAddress(kClient), "tap9");
  EXPECT_EQ(dns.AdapterByClientAddress("192.168.1.100"), "eth0");
  EXPECT_EQ(dns.AdapterByClientAddress(""), std::nullopt);
}

TEST_F(DnsControlTest, GetLocalDnsReadsNameServerThenDhcpNameServer) {
  struct Case {
    const char* name_server;
    const char* dhcp_name_server;
    const char* saved;
    const char* source;
  } cases[] = {
      {"1.1.1.1,1.0.0.1", "9.9.9.9", "1.1.1.1,1.0.0.1", "2"},
      {"", "9.9.9.9", "9.9.9.9", "3"},
      {nullptr, nullptr, "", "3"},
  };
  for (const Case& c : cases) {
    MemorySettingsStore fresh;
    DnsControl control{helper, routerlist, session, fresh, &applier};
    Registry registry(fresh, SettingsRoot::LocalMachine);
    registry.OpenKey(std::string(kTcpipInterfacesKey) + "ppp0", true);
    if (c.name_server) {
      registry.SelectValue(kNameServerValue);
      registry.WriteStr(c.name_server);
      registry.SelectValue(kDhcpNameServerValue);
      registry.WriteStr(c.dhcp_name_server);
    }
    control.getlocaldns();
    EXPECT_EQ(session.SavedDnsServers, c.saved);
    EXPECT_EQ(session.SavedDnsSource, c.source);
  }
}

TEST_F(DnsControlTest, SettersWriteVerbatimOrEmptyForAaAndApplyTheAddresses) {
  struct Case {
    const char* argument;
    const char* stored;
    std::vector<std::string> applied;
  } cases[] = {
      {"223.5.5.5,223.6.6.6", "223.5.5.5,223.6.6.6", {"223.5.5.5", "223.6.6.6"}},
      {"1.1.1.1, 8.8.8.8 ,9.9.9.9", "1.1.1.1, 8.8.8.8 ,9.9.9.9", {"1.1.1.1", "8.8.8.8", "9.9.9.9"}},
      {"aa", "", {}},
  };
  for (const Case& c : cases) {
    applier.calls.clear();
    dns.setlocaldns(c.argument);
    dns.setvpndns(c.argument, "192.168.1.100");
    EXPECT_EQ(NameServer("ppp0"), c.stored);
    EXPECT_EQ(NameServer("eth0"), c.stored);
    std::vector<RecordingDnsApplier::Call> expected = {{"ppp0", c.applied}, {"eth0", c.applied}};
    EXPECT_EQ(applier.calls, expected) << c.argument;
    EXPECT_EQ(session.DnsChangedFlag, kDnsChanged);
  }
}

TEST_F(DnsControlTest, TextThatIsNotAddressesIsStoredButNeverApplied) {
  dns.setlocaldns("8.8.8.8;reboot");
  EXPECT_EQ(NameServer("ppp0"), "8.8.8.8;reboot");
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, WithoutGameRoutesNothingChangesAndTheFlagStaysEmpty) {
  routerlist[0].destionation.clear();
  routerlist[1] = {"5.6.7.0", "255.255.255.0", kClient};  // later entries do not count
  Store("ppp0", kNameServerValue, "4.4.4.4");
  for (DnsChoice choice : {DnsChoice::RestoreLocal, DnsChoice::DnsPod, DnsChoice::Ali,
                           DnsChoice::OpenDns, DnsChoice::Secure, DnsChoice::Custom})
    EXPECT_TRUE(ApplyDnsChoice(dns, choice, "1.2.3.4", kClient));
  dns.getlocaldns();
  EXPECT_EQ(session.DnsChangedFlag, "");
  EXPECT_EQ(session.SavedDnsSource, "");
  EXPECT_EQ(NameServer("ppp0"), "4.4.4.4");
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, NoMatchingAdapterWritesNothingButStillSetsTheFlag) {
  routerlist[0].gateway = "10.77.0.1";
  dns.setlocaldns("8.8.8.8");
  dns.setvpndns("8.8.8.8", "");  // no link up: no client address
  EXPECT_EQ(NameServer("ppp0"), std::nullopt);
  EXPECT_EQ(NameServer("eth0"), std::nullopt);
  EXPECT_EQ(session.DnsChangedFlag, kDnsChanged);
}

TEST_F(DnsControlTest, PresetOptionsWriteTheirServersToBothAdapters) {
  struct Case {
    DnsChoice choice;
    const char* servers;
  } cases[] = {
      {DnsChoice::DnsPod, "8.8.8.8,8.8.4.4"},
      {DnsChoice::Ali, "223.5.5.5,223.6.6.6"},
      {DnsChoice::OpenDns, "208.67.222.222,208.67.220.220"},
      {DnsChoice::Secure, "114.114.114.119,114.114.115.119"},
      {DnsChoice::Custom, "202.96.128.86,202.96.134.33"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ApplyDnsChoice(dns, c.choice, "202.96.128.86,202.96.134.33", "192.168.1.100"));
    EXPECT_EQ(NameServer("ppp0"), c.servers);
    EXPECT_EQ(NameServer("eth0"), c.servers);
  }
}

TEST_F(DnsControlTest, KeepAndEmptyCustomTextWriteNothing) {
  EXPECT_TRUE(ApplyDnsChoice(dns, DnsChoice::KeepCurrent, "", kClient));
  EXPECT_FALSE(ApplyDnsChoice(dns, DnsChoice::Custom, "", kClient));
  EXPECT_EQ(NameServer("ppp0"), std::nullopt);
  EXPECT_EQ(session.DnsChangedFlag, "");
  EXPECT_EQ(DnsEmptyWarning(kLangEnglish), "DNS IP can not be empty");
  EXPECT_EQ(DnsEmptyWarning(kLangSimplified), "DNS IP不能为空");
}

TEST_F(DnsControlTest, RestoreLocalPutsBackWhatWasSaved) {
  struct Case {
    const char* name_server;
    const char* dhcp_name_server;
    const char* restored;
  } cases[] = {
      {"1.1.1.1", "", "1.1.1.1"},  // saved from NameServer: written back
      {"", "9.9.9.9", ""},         // saved from DhcpNameServer: the provided servers again
  };
  for (const Case& c : cases) {
    Store("ppp0", kNameServerValue, c.name_server);
    Store("ppp0", kDhcpNameServerValue, c.dhcp_name_server);
    dns.getlocaldns();
    ApplyDnsChoice(dns, DnsChoice::DnsPod, "", kClient);
    ASSERT_EQ(NameServer("ppp0"), "8.8.8.8,8.8.4.4");
    ApplyDnsChoice(dns, DnsChoice::RestoreLocal, "", kClient);
    EXPECT_EQ(NameServer("ppp0"), c.restored);
  }
}

TEST_F(DnsControlTest, RestoreLocalBeforeAnyChangeDoesNothing) {
  Store("ppp0", kNameServerValue, "1.1.1.1");
  dns.getlocaldns();
  Store("ppp0", kNameServerValue, "7.7.7.7");
  ApplyDnsChoice(dns, DnsChoice::RestoreLocal, "", kClient);
  EXPECT_EQ(NameServer("ppp0"), "7.7.7.7");
}

TEST_F(DnsControlTest, SettingsErrorsReachTheCallerAndTheSettingsChoiceIgnoresThem) {
  store.FailWrites(true);
  EXPECT_THROW(dns.setlocaldns("8.8.8.8"), RegistryError);
  EXPECT_TRUE(ApplyDnsChoice(dns, DnsChoice::Ali, "", kClient));
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, RegistryNamesMapBackToInterfaceNames) {
  tables.adapters = {Adapter(AdapterRegistryName("wg|0"), 9, "10.8.0.5", kClient)};
  dns.setlocaldns("8.8.8.8");
  EXPECT_EQ(NameServer("wg%7C0"), "8.8.8.8");
  ASSERT_EQ(applier.calls.size(), 1u);
  EXPECT_EQ(applier.calls[0].interface_name, "wg|0");
}

}  // namespace
}  // namespace tarvo
