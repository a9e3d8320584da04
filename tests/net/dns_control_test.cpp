/*
 * Tests DnsControl, which picks adapters from a fixed adapter table by gateway, by client address
 * or by the default route. It saves and restores their name-server values in a memory settings
 * store and sends address lists to a recording applier. It also tests DnsJournal, which stores
 * what a link had before its first change so that RestoreDns can give it back in the same run or a
 * later one. Record encoding, the local-adapter search and the window's notes for each change
 * outcome are covered as well. The first fixture builds one DnsControl over shared tables, game
 * routes, session and store. Tests that need a clean store or tables build their own.
 */
#include "net/dns_control.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixed_net_tables.h"
#include "platform/registry.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_dns_applier.h"
#include "session/session.h"

namespace tarvo {
namespace {

using testing::Adapter;

using testing::FixedNetTables;

// The VPN client address. ppp0 has it as both its address and its gateway, and the first game
// route uses it as its gateway.
constexpr char kClient[] = "10.8.0.5";

class DnsControlTest : public ::testing::Test {
 protected:
  // The look-alike tap9 comes before ppp0, so a prefix match would find tap9 first.
  DnsControlTest() {
    // The VPN link's adapter has the client address as its gateway; a look-alike adapter whose
    // address starts with the client address comes first.
    tables.adapters = {Adapter("eth0", 2, "192.168.1.100", "192.168.1.1"),
                       Adapter("tap9", 3, "10.8.0.55", ""), Adapter("ppp0", 4, kClient, kClient)};
    LoadGameRoutes();
  }
  // Only entry 0 is set. The test of empty routes shows that a later entry alone counts as no game
  // routes.
  void LoadGameRoutes() { gameRoutes[0] = {"1.2.3.0", "255.255.255.0", kClient}; }
  // Reads the NameServer value under the adapter's interface key. nullopt means it was never
  // written, which is not the same as an empty string.
  std::optional<std::string> NameServer(const std::string& adapter) {
    auto value =
        store.Read(SettingsRoot::LocalMachine, kTcpipInterfacesKey + adapter, kNameServerValue);
    if (!value) return std::nullopt;
    return value->text;
  }
  // Writes one string value, creating the adapter's key if it is missing.
  void Store(const std::string& adapter, const char* name, const std::string& text) {
    Registry registry(store, SettingsRoot::LocalMachine);
    registry.OpenKey(kTcpipInterfacesKey + adapter, true);
    registry.SelectValue(name);
    registry.WriteStr(text);
  }

  FixedNetTables tables;
  IpHelper helper{tables};
  // Sized to the route list capacity, so entries 0 and 1 can be assigned directly.
  GameRoutes gameRoutes = GameRoutes(kRouteListCapacity);
  Session session;
  MemorySettingsStore store;
  RecordingDnsApplier applier;
  // Declared last, since members are built in declaration order and every object dns is given must
  // exist first.
  DnsControl dns{helper, gameRoutes, session, store, &applier};
};

TEST_F(DnsControlTest, AdaptersAreFoundByGatewayAndByClientAddress) {
  EXPECT_EQ(dns.AdapterByGateway(kClient), "ppp0");
  EXPECT_EQ(dns.AdapterByGateway("192.168.1.1"), "eth0");
  // No adapter has this gateway, so the result is nullopt rather than a guess.
  EXPECT_EQ(dns.AdapterByGateway("10.9.9.9"), std::nullopt);
  // The address is matched whole: 10.8.0.5 is not taken for the look-alike 10.8.0.55 before it.
  EXPECT_EQ(dns.AdapterByClientAddress(kClient), "ppp0");
  EXPECT_EQ(dns.AdapterByClientAddress("10.8.0.55"), "tap9");
  EXPECT_EQ(dns.AdapterByClientAddress("192.168.1.100"), "eth0");
  // An empty address matches no adapter.
  EXPECT_EQ(dns.AdapterByClientAddress(""), std::nullopt);
}

// The saved text is NameServer when it is non-empty, otherwise DhcpNameServer. With neither value
// the text is empty and the source still reads DhcpNameServer.
TEST_F(DnsControlTest, GetLocalDnsReadsNameServerThenDhcpNameServer) {
  struct Case {
    const char* name_server;
    const char* dhcp_name_server;
    const char* saved;
    SavedDnsSource source;
  } cases[] = {
      {"1.1.1.1,1.0.0.1", "9.9.9.9", "1.1.1.1,1.0.0.1", SavedDnsSource::NameServer},
      {"", "9.9.9.9", "9.9.9.9", SavedDnsSource::DhcpNameServer},
      {nullptr, nullptr, "", SavedDnsSource::DhcpNameServer},
  };
  for (const Case& c : cases) {
    // A fresh store per case keeps one case's values out of the next. The shared session is simply
    // overwritten.
    MemorySettingsStore fresh;
    DnsControl control{helper, gameRoutes, session, fresh, &applier};
    Registry registry(fresh, SettingsRoot::LocalMachine);
    registry.OpenKey(std::string(kTcpipInterfacesKey) + "ppp0", true);
    if (c.name_server) {
      registry.SelectValue(kNameServerValue);
      registry.WriteStr(c.name_server);
      registry.SelectValue(kDhcpNameServerValue);
      registry.WriteStr(c.dhcp_name_server);
    }
    control.SaveLocalNameServers();
    EXPECT_EQ(session.changes.savedDnsServers, c.saved);
    EXPECT_EQ(session.changes.savedDnsSource, c.source);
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
    dns.SetLocalNameServers(c.argument);
    dns.SetTunnelNameServers(c.argument, "192.168.1.100");
    EXPECT_EQ(NameServer("ppp0"), c.stored);
    EXPECT_EQ(NameServer("eth0"), c.stored);
    std::vector<RecordingDnsApplier::Call> expected = {{"ppp0", c.applied}, {"eth0", c.applied}};
    EXPECT_EQ(applier.calls, expected) << c.argument;
    EXPECT_TRUE(session.changes.dnsChanged);
  }
}

TEST_F(DnsControlTest, TextThatIsNotAddressesIsStoredButNeverApplied) {
  // The semicolon makes this text not a list of addresses, so it reaches the store but never the
  // applier.
  dns.SetLocalNameServers("8.8.8.8;reboot");
  EXPECT_EQ(NameServer("ppp0"), "8.8.8.8;reboot");
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, WithoutGameRoutesNothingChangesAndTheFlagStaysEmpty) {
  // An empty destination in entry 0 means no game routes, even though entry 1 is filled in below.
  gameRoutes[0].destination.clear();
  gameRoutes[1] = {"5.6.7.0", "255.255.255.0", kClient};  // later entries do not count
  Store("ppp0", kNameServerValue, "4.4.4.4");
  for (DnsChoice choice : {DnsChoice::RestoreLocal, DnsChoice::DnsPod, DnsChoice::Ali,
                           DnsChoice::OpenDns, DnsChoice::Secure, DnsChoice::Custom})
    EXPECT_TRUE(ApplyDnsChoice(dns, choice, "1.2.3.4", kClient));
  dns.SaveLocalNameServers();
  EXPECT_FALSE(session.changes.dnsChanged);
  EXPECT_EQ(session.changes.savedDnsSource, SavedDnsSource::None);
  EXPECT_EQ(NameServer("ppp0"), "4.4.4.4");
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, NoMatchingAdapterWritesNothingButStillSetsTheFlag) {
  // No adapter has this gateway and no client address is given, so no key is written, but the
  // change flag is set anyway.
  gameRoutes[0].gateway = "10.77.0.1";
  dns.SetLocalNameServers("8.8.8.8");
  dns.SetTunnelNameServers("8.8.8.8", "");  // no link up: no client address
  EXPECT_EQ(NameServer("ppp0"), std::nullopt);
  EXPECT_EQ(NameServer("eth0"), std::nullopt);
  EXPECT_TRUE(session.changes.dnsChanged);
}

// Each preset writes its own pair to both adapters and ignores the custom text. Custom writes that
// text.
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
  // KeepCurrent succeeds without writing. Empty custom text is refused, and the flag stays false.
  EXPECT_TRUE(ApplyDnsChoice(dns, DnsChoice::KeepCurrent, "", kClient));
  EXPECT_FALSE(ApplyDnsChoice(dns, DnsChoice::Custom, "", kClient));
  EXPECT_EQ(NameServer("ppp0"), std::nullopt);
  EXPECT_FALSE(session.changes.dnsChanged);
  EXPECT_EQ(DnsEmptyWarning(kLangEnglish), "DNS IP can not be empty");
  EXPECT_EQ(DnsEmptyWarning(kLangSimplified), "DNS IP不能为空");
}

// The first case was saved from NameServer, so that value is written back. The second was saved
// from DhcpNameServer, so restore writes an empty NameServer and the provided servers apply again.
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
    dns.SaveLocalNameServers();
    // A real change has to come before the restore, or RestoreLocal does nothing, as the next test
    // shows.
    ApplyDnsChoice(dns, DnsChoice::DnsPod, "", kClient);
    ASSERT_EQ(NameServer("ppp0"), "8.8.8.8,8.8.4.4");
    ApplyDnsChoice(dns, DnsChoice::RestoreLocal, "", kClient);
    EXPECT_EQ(NameServer("ppp0"), c.restored);
  }
}

TEST_F(DnsControlTest, RestoreLocalBeforeAnyChangeDoesNothing) {
  Store("ppp0", kNameServerValue, "1.1.1.1");
  dns.SaveLocalNameServers();
  Store("ppp0", kNameServerValue, "7.7.7.7");
  ApplyDnsChoice(dns, DnsChoice::RestoreLocal, "", kClient);
  EXPECT_EQ(NameServer("ppp0"), "7.7.7.7");
}

TEST_F(DnsControlTest, SettingsErrorsReachTheCallerAndTheSettingsChoiceIgnoresThem) {
  // The store is written before the applier is called. A failed write therefore throws from the
  // setter, and the choice path swallows the error without applying anything.
  store.FailWrites(true);
  EXPECT_THROW(dns.SetLocalNameServers("8.8.8.8"), RegistryError);
  EXPECT_TRUE(ApplyDnsChoice(dns, DnsChoice::Ali, "", kClient));
  EXPECT_TRUE(applier.calls.empty());
}

TEST_F(DnsControlTest, RegistryNamesMapBackToInterfaceNames) {
  // The registry key uses the escaped name "wg%7C0", while the applier receives the interface's
  // own name, "wg|0".
  tables.adapters = {Adapter(AdapterRegistryName("wg|0"), 9, "10.8.0.5", kClient)};
  dns.SetLocalNameServers("8.8.8.8");
  EXPECT_EQ(NameServer("wg%7C0"), "8.8.8.8");
  ASSERT_EQ(applier.calls.size(), 1u);
  EXPECT_EQ(applier.calls[0].interface_name, "wg|0");
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

using testing::Adapter;
using testing::FixedNetTables;

// The journal of DNS changes over a simulated resolver manager: what a link had comes back
// exactly, after the exit or after a crash, and nothing is left in the journal.
class DnsJournalTest : public ::testing::Test {
 protected:
  // eth0 starts with one server. Restores must bring back exactly this list.
  DnsJournalTest() { applier.links["eth0"] = {"192.168.1.1"}; }
  std::vector<std::string> Names() {
    // The journal's value names. An empty list means no record is waiting to be undone.
    return store.ValueNames(SettingsRoot::LocalMachine, dns_journal::kKey);
  }

  MemorySettingsStore store;
  RecordingDnsApplier applier;
};

TEST_F(DnsJournalTest, TheFirstChangeIsJournalledAndRestoredExactlyEvenAfterACrash) {
  struct Case {
    const char* name;
    std::function<DnsRestoreReport(DnsApplier&, SettingsStore&)> end;
  } cases[] = {
      {"restore", [](DnsApplier& a, SettingsStore& s) { return RestoreDns(a, s); }},
      {"a later run's restore",
       [](DnsApplier& a, SettingsStore& s) { return DnsJournal(a, s).RestoreAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore fresh;
    applier.links["eth0"] = {"192.168.1.1"};
    {
      // The journal is destroyed before the restore, so its records survive only in the store.
      DnsJournal journal(applier, fresh);
      EXPECT_EQ(journal.Set("eth0", {"8.8.8.8"}).result, DnsApplyResult::Applied);
      // A second change to eth0 adds no record, because the record keeps what the link had before
      // its first change.
      EXPECT_EQ(journal.Set("eth0", {"223.5.5.5", "223.6.6.6"}).result, DnsApplyResult::Applied);
      // ppp0 had no servers in the applier, so its restore yields an empty list.
      EXPECT_EQ(journal.Set("ppp0", {"223.5.5.5"}).result, DnsApplyResult::Applied);
      EXPECT_EQ(applier.links["eth0"], (std::vector<std::string>{"223.5.5.5", "223.6.6.6"}));
      EXPECT_EQ(journal.Records().size(), 2u);  // one per link, the first change's
    }
    DnsRestoreReport report = c.end(applier, fresh);
    EXPECT_EQ(report.restored, 2);
    EXPECT_TRUE(report.Clean());
    EXPECT_EQ(applier.links["eth0"], std::vector<std::string>{"192.168.1.1"});
    EXPECT_EQ(applier.links["ppp0"], std::vector<std::string>{});
    EXPECT_TRUE(fresh.ValueNames(SettingsRoot::LocalMachine, dns_journal::kKey).empty());
    // Restoring removed every record, so a second restore finds none.
    EXPECT_EQ(RestoreDns(applier, fresh).restored, 0);  // idempotent
  }
}

TEST_F(DnsJournalTest, AnEmptyListGivesTheLinkBackWhatItHad) {
  DnsJournal journal(applier, store);
  journal.Set("eth0", {"8.8.8.8"});
  // An empty list undoes the link's record at once and deletes it. A second empty list has nothing
  // to give back and still reports Applied.
  DnsChangeOutcome outcome = journal.Set("eth0", {});
  EXPECT_EQ(outcome.result, DnsApplyResult::Applied);
  EXPECT_TRUE(outcome.given_back);
  EXPECT_EQ(applier.links["eth0"], std::vector<std::string>{"192.168.1.1"});
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(journal.Set("eth0", {}).result, DnsApplyResult::Applied);  // nothing to give back
}

// The old servers are read and journalled before anything is applied. A failure at any of these
// steps leaves the link untouched and the applier uncalled.
TEST_F(DnsJournalTest, NothingChangesWhenWhatWasThereCannotBeReadOrJournalled) {
  struct Case {
    const char* name;
    std::function<void(RecordingDnsApplier&, MemorySettingsStore&)> setup;
    DnsApplyResult result;
  } cases[] = {
      {"no resolver manager", [](auto& a, auto&) { a.mechanism = DnsMechanism::None; },
       DnsApplyResult::NoResolverManager},
      {"capture fails", [](auto& a, auto&) { a.fail_capture = true; }, DnsApplyResult::Failed},
      {"journal cannot be written", [](auto&, auto& s) { s.FailWrites(true); },
       DnsApplyResult::Failed},
  };
  for (const Case& c : cases) {
    RecordingDnsApplier a;
    a.links["eth0"] = {"192.168.1.1"};
    MemorySettingsStore s;
    c.setup(a, s);
    EXPECT_EQ(DnsJournal(a, s).Set("eth0", {"8.8.8.8"}).result, c.result) << c.name;
    EXPECT_TRUE(a.calls.empty()) << c.name;
    EXPECT_EQ(a.links["eth0"], std::vector<std::string>{"192.168.1.1"}) << c.name;
  }
}

TEST_F(DnsJournalTest, ARecordThatCannotBePutBackStaysAndIsReported) {
  DnsJournal journal(applier, store);
  journal.Set("eth0", {"8.8.8.8"});
  // The undo fails, so the record stays in the store and the report names the link.
  applier.undo_result = DnsApplyResult::Failed;
  DnsRestoreReport report = RestoreDns(applier, store);
  EXPECT_EQ(report.restored, 0);
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_NE(report.failed[0].find("eth0"), std::string::npos);
  EXPECT_EQ(Names().size(), 1u);
  applier.undo_result = DnsApplyResult::Applied;
  EXPECT_EQ(RestoreDns(applier, store).restored, 1);  // a later restore finishes it
  EXPECT_TRUE(Names().empty());
}

TEST_F(DnsJournalTest, TamperedRecordsAreRefusedNamedAndNeverUndone) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"resolved\neth0;reboot\n8.8.8.8\n\n", "eth0;reboot"},
      {"resolved\neth0\n8.8.8.8 -x\n\n", "8.8.8.8 -x"},
      {"resolvconf\n-d\n\n\n", "\"-d\""},
      {"firewall\neth0\n\n\n", "firewall"},
      {"resolv.conf\n\n\n/etc/\x01x\nnameserver 1.1.1.1\n", "control character"},
      {"resolved\neth0", "incomplete"},
  };
  for (const Case& c : cases) {
    MemorySettingsStore s;
    s.CreateKey(SettingsRoot::LocalMachine, dns_journal::kKey);
    s.Write(SettingsRoot::LocalMachine, dns_journal::kKey, "record", SettingValue::String(c.text));
    RecordingDnsApplier a;
    DnsRestoreReport report = RestoreDns(a, s);
    ASSERT_EQ(report.failed.size(), 1u) << c.text;
    EXPECT_NE(report.failed[0].find(c.why), std::string::npos) << report.failed[0];
    EXPECT_TRUE(a.calls.empty()) << c.text;
  }
}

TEST(DnsRecordTest, RecordsOfEveryMechanismReadBackAsWritten) {
  const DnsUndo records[] = {
      {DnsMechanism::Resolved, "eth0", {"192.168.1.1", "fe80::1"}, "", ""},
      {DnsMechanism::Resolved, "wlan0", {}, "", ""},
      {DnsMechanism::Resolvconf, "eth0", {}, "", ""},
      {DnsMechanism::ResolvConfFile, "", {}, "# a\nnameserver 10.0.0.1\n\nsearch lan\n", ""},
      {DnsMechanism::ResolvConfFile,
       "",
       {},
       "nameserver 127.0.0.53\n",
       "../run/systemd/resolve/stub-resolv.conf"},
  };
  for (const DnsUndo& record : records) {
    std::string why;
    // Encoding and then decoding gives back a record equal to the original, with why explaining
    // any mismatch.
    EXPECT_EQ(DecodeDnsRecord(EncodeDnsRecord(record), &why), record) << why;
  }
}

TEST(DnsLocalAdapterTest, TheLocalAdapterIsTheLinkOfTheDefaultRoute) {
  FixedNetTables tables;
  tables.adapters = {Adapter("eth0", 2, "192.168.1.100", "192.168.1.1"),
                     Adapter("wlan0", 3, "192.168.7.5", "192.168.7.1"),
                     Adapter("ppp0", 4, "10.8.0.5", "10.8.0.5")};
  IpHelper helper{tables};
  GameRoutes gameRoutes(kRouteListCapacity);
  gameRoutes[0] = {"1.2.3.0", "255.255.255.0", "10.8.0.5"};
  Session session;
  MemorySettingsStore store;
  RecordingDnsApplier applier;
  DnsControl dns{helper, gameRoutes, session, store, &applier};

  RouteRow default_route;
  // The default route's interface index 3 belongs to wlan0, so that is the local adapter.
  default_route.index = 3;
  tables.routes = {default_route};
  EXPECT_EQ(dns.LocalAdapter(), "wlan0");
  dns.SetLocalNameServers("223.5.5.5");
  EXPECT_EQ(applier.links["wlan0"], std::vector<std::string>{"223.5.5.5"});

  dns.SetLocalLinkFinder([] { return std::optional<std::string>("eth0"); });  // the original
  EXPECT_EQ(dns.LocalAdapter(), "eth0");
  // A finder that knows no link, together with no default route, leaves the gateway match to
  // decide.
  dns.SetLocalLinkFinder([] { return std::optional<std::string>(); });
  tables.routes.clear();                  // the lock took the default route, and no finder knows it
  EXPECT_EQ(dns.LocalAdapter(), "ppp0");  // the adapter matched by gateway

  // Only the SetLocalNameServers call made a change. Taking the changes also empties the list, so
  // the next take is empty.
  std::vector<DnsChangeOutcome> changes = dns.TakeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].interface_name, "wlan0");
  EXPECT_TRUE(dns.TakeChanges().empty());
}

// The English and Chinese notes name the mechanism and link for applied or failed changes. A
// given-back change gets its own wording, and refused or unmanageable changes explain why.
TEST(DnsChangeNoteTest, TheWindowSaysWhichManagerAppliedOrThatNoneCould) {
  using R = DnsApplyResult;
  using M = DnsMechanism;
  struct Case {
    DnsChangeOutcome change;
    const char* english;
    const char* chinese;
  } cases[] = {
      {{R::Applied, M::Resolved, "eth0"},
       "DNS of eth0 set through systemd-resolved",
       "已通过systemd-resolved设置eth0的DNS"},
      {{R::Applied, M::Resolvconf, "eth0"},
       "DNS of eth0 set through resolvconf",
       "已通过resolvconf设置eth0的DNS"},
      {{R::Applied, M::ResolvConfFile, "eth0"},
       "DNS set in /etc/resolv.conf; the earlier file comes back when the client ends",
       "已在/etc/resolv.conf中设置DNS，客户端结束时恢复原文件"},
      {{R::Applied, M::Resolved, "eth0", true}, "DNS of eth0 given back", "已恢复eth0的DNS"},
      {{R::NoResolverManager, M::None, "eth0"},
       "DNS not set: this machine has no systemd-resolved, no resolvconf and no writable "
       "/etc/resolv.conf",
       "未设置DNS：本机没有systemd-resolved、resolvconf，也无法写入/etc/resolv.conf"},
      {{R::Failed, M::Resolvconf, "eth0"},
       "DNS of eth0 could not be set through resolvconf",
       "无法通过resolvconf设置eth0的DNS"},
      {{R::Refused, M::None, "eth0"},
       "DNS of eth0 not set: the servers must be IPv4 addresses",
       "eth0的DNS未设置：DNS服务器必须是IPv4地址"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DnsChangeNote(kLangEnglish, {c.change}), c.english);
    EXPECT_EQ(DnsChangeNote(kLangSimplified, {c.change}), c.chinese);
  }
  // Two adapters through the one machine-wide file say it once.
  DnsChangeOutcome file{R::Applied, M::ResolvConfFile, "eth0"};
  // Two outcomes through the machine-wide file give the same single note as one. An empty list
  // gives no note.
  EXPECT_EQ(DnsChangeNote(kLangEnglish, {file, file}), cases[2].english);
  EXPECT_EQ(DnsChangeNote(kLangEnglish, {}), "");
}

}  // namespace
}  // namespace tarvo
