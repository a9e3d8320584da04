// Name servers in an adapter's NameServer value, on adapter keys of the test's own under
// HKEY_LOCAL_MACHINE, and through the DNS journal the client keeps in the registry.
#include "platform/windows/adapter_dns_applier.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "net/dns_journal.h"
#include "platform/windows/registry_settings_store.h"

namespace tarvo {
namespace {

constexpr char kTestBase[] = "Software\\TarvoAdapterDnsTests";
constexpr char kAdapters[] = "Software\\TarvoAdapterDnsTests\\Interfaces";
constexpr char kAdapter[] = "{4D36E972-E325-11CE-BFC1-08002bE10318}";
constexpr auto kMechanism = DnsMechanism::AdapterNameServer;

class AdapterDnsApplierTest : public ::testing::Test {
 protected:
  AdapterDnsApplierTest() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestBase); }
  ~AdapterDnsApplierTest() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestBase); }

  void MakeAdapter(const std::string& adapter = kAdapter) {
    ASSERT_TRUE(store.CreateKey(SettingsRoot::LocalMachine, AdapterPath(adapter)));
  }
  static std::string AdapterPath(const std::string& adapter) {
    return std::string("Interfaces\\") + adapter;
  }
  // The adapter's NameServer value; nothing when there is none.
  std::optional<std::string> NameServer(const std::string& adapter = kAdapter) {
    std::optional<SettingValue> value =
        store.Read(SettingsRoot::LocalMachine, AdapterPath(adapter), "NameServer");
    if (!value) return std::nullopt;
    return value->text;
  }
  void SetNameServer(const std::string& text) {
    store.Write(SettingsRoot::LocalMachine, AdapterPath(kAdapter), "NameServer",
                SettingValue::String(text));
  }

  RegistrySettingsStore store{kTestBase};
  AdapterDnsApplier applier{kAdapters};
};

TEST_F(AdapterDnsApplierTest, AValueTheAdapterDidNotHaveIsDeletedAgain) {
  MakeAdapter();
  std::optional<DnsUndo> undo = applier.Capture(kMechanism, kAdapter);
  ASSERT_TRUE(undo);
  EXPECT_EQ(undo->file_text, "");
  EXPECT_TRUE(undo->servers.empty());
  EXPECT_EQ(RefusedDnsUndo(*undo), "");

  EXPECT_EQ(applier.Apply(kMechanism, kAdapter, {"119.29.29.29", "182.254.116.116"}),
            DnsApplyResult::Applied);
  EXPECT_EQ(NameServer(), "119.29.29.29,182.254.116.116");
  EXPECT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);
  EXPECT_EQ(NameServer(), std::nullopt);
  EXPECT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);  // twice is no harm
}

TEST_F(AdapterDnsApplierTest, AnEarlierValueComesBackExactly) {
  MakeAdapter();
  for (const std::string before : {"8.8.8.8 8.8.4.4", "1.1.1.1,9.9.9.9", ""}) {
    SetNameServer(before);
    std::optional<DnsUndo> undo = applier.Capture(kMechanism, kAdapter);
    ASSERT_TRUE(undo) << before;
    EXPECT_EQ(undo->file_text, before + "\n");
    EXPECT_EQ(applier.Apply(kMechanism, kAdapter, {"223.5.5.5"}), DnsApplyResult::Applied);
    EXPECT_EQ(NameServer(), "223.5.5.5");
    EXPECT_EQ(applier.Undo(*undo), DnsApplyResult::Applied);
    EXPECT_EQ(NameServer(), before);  // the empty value stays a value
  }
}

TEST_F(AdapterDnsApplierTest, UnsafeNamesValuesAndMissingAdaptersChangeNothing) {
  MakeAdapter();
  for (const std::string name :
       {"ppp0", "", "{4D36E972-E325-11CE-BFC1-08002BE1031}", "4D36E972-E325-11CE-BFC1-08002BE10318",
        "{4D36E972-E325-11CE-BFC1-08002BE10318}\\..", "{..\\..\\..\\..\\..\\..\\..\\..\\xx}",
        "{4D36E972-E325-11CE-BFC1-08002BE1031G}"}) {
    EXPECT_FALSE(applier.Capture(kMechanism, name)) << name;
    EXPECT_EQ(applier.Apply(kMechanism, name, {"1.1.1.1"}), DnsApplyResult::Refused) << name;
  }
  EXPECT_EQ(applier.Apply(kMechanism, kAdapter, {}), DnsApplyResult::Refused);
  EXPECT_EQ(applier.Apply(kMechanism, kAdapter, {"1.1.1.1", "1.1.1.1;x"}), DnsApplyResult::Refused);
  EXPECT_EQ(applier.Apply(DnsMechanism::Resolved, kAdapter, {"1.1.1.1"}), DnsApplyResult::Refused);
  EXPECT_EQ(NameServer(), std::nullopt);

  // An adapter without a key is not given one.
  const std::string other = "{00000000-0000-0000-0000-000000000001}";
  EXPECT_FALSE(applier.Capture(kMechanism, other));
  EXPECT_EQ(applier.Apply(kMechanism, other, {"1.1.1.1"}), DnsApplyResult::Failed);
  EXPECT_FALSE(store.KeyExists(SettingsRoot::LocalMachine, AdapterPath(other)));

  // A value that is not a list of addresses is not captured, so never changed.
  SetNameServer("8.8.8.8;evil");
  EXPECT_FALSE(applier.Capture(kMechanism, kAdapter));

  // Records that do not hold together are refused before anything is written.
  DnsUndo forged{kMechanism, kAdapter, {"8.8.8.8"}, "9.9.9.9\n", ""};
  EXPECT_NE(RefusedDnsUndo(forged), "");
  EXPECT_EQ(applier.Undo(forged), DnsApplyResult::Refused);
  forged = {kMechanism, kAdapter, {"8.8.8.8"}, "8.8.8.8", ""};  // no line end
  EXPECT_EQ(applier.Undo(forged), DnsApplyResult::Refused);
  forged = {kMechanism, kAdapter, {"8.8.8.8"}, "", ""};  // servers, yet no value
  EXPECT_EQ(applier.Undo(forged), DnsApplyResult::Refused);
  EXPECT_EQ(NameServer(), "8.8.8.8;evil");
}

TEST_F(AdapterDnsApplierTest, TheJournalPutsTheAdapterBackAfterARestart) {
  MakeAdapter();
  SetNameServer("192.168.1.1");
  RegistrySettingsStore journalStore{std::string(kTestBase) + "\\Machine"};
  {
    DnsJournal journal(applier, journalStore);
    DnsChangeOutcome outcome = journal.Set(kAdapter, {"223.5.5.5", "223.6.6.6"});
    EXPECT_EQ(outcome.result, DnsApplyResult::Applied);
    EXPECT_EQ(outcome.mechanism, kMechanism);
    outcome = journal.Set(kAdapter, {"1.1.1.1"});  // the first record is kept
    EXPECT_EQ(NameServer(), "1.1.1.1");
  }
  // A later run, from the journal alone.
  AdapterDnsApplier later{kAdapters};
  DnsRestoreReport report = RestoreDns(later, journalStore);
  EXPECT_EQ(report.restored, 1);
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(NameServer(), "192.168.1.1");
  EXPECT_TRUE(DnsJournal(later, journalStore).Records().empty());
}

}  // namespace
}  // namespace tarvo
