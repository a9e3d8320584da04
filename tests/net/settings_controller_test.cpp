/*
 * These tests drive a SettingsController against simulated parts: an in-memory store, simulated
 * hot keys on a virtual scheduler, fixed network tables and a DNS applier that records its calls.
 * Open builds a fresh controller, attaches the recording view and shows it. Each test then works
 * the controls through SetChecked, SetText or SelectItem and ends with ApplySettings,
 * ConfirmChange or DiscardSettings. It checks what reached the store, the session preferences, the
 * hot key log, and the view's messages and closes. Table-driven tests reuse one fixture, so
 * ResetStore and MarkPreferences keep each case from seeing the previous one's values.
 */
#include "net/settings_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "account/bootstrap_reply.h"
#include "fixed_net_tables.h"
#include "platform/registry.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_dns_applier.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/virtual_scheduler.h"
#include "session/stored_values.h"
#include "vpn/ip_change_hotkey.h"

namespace tarvo {
namespace {

using testing::Adapter;

using C = SettingsControl;
using testing::FixedNetTables;

// It equals the gwlink adapter's gateway and the game route's gateway, so the DNS tests expect
// gwlink's NameServer to be written.
constexpr char kGateway[] = "10.8.0.1";  // gateway of the game routes
// It is also vpnlink's own address, which is how the DNS tests expect vpnlink to be found.
constexpr char kClient[] = "10.8.0.5";   // the VPN link's client address

// Defaulted equality lets whole message vectors be compared in one EXPECT_EQ.
struct Message {
  MessageIcon icon;
  std::string text;
  bool operator==(const Message&) const = default;
};

// Records every message and counts Close calls. Tests tell a refused confirm (0 closes) from an
// accepted one (1 close) by the count.
class RecordingView : public WindowView {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    messages.push_back({icon, text});
  }
  // Every yes/no question is answered no.
  bool AskYesNo(const std::string&) override { return false; }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override { ++closes; }

  std::vector<Message> messages;
  int closes = 0;
};

// A store whose writes of the named values fail, as a full disk would.
class FailingStore : public MemorySettingsStore {
 public:
  // A name in `failing` throws before delegating, so that value is never written, under any root
  // or key.
  void Write(SettingsRoot root, const std::string& key, const std::string& name,
             const SettingValue& value) override {
    if (failing.count(name)) throw SettingsStoreError("disk full");
    MemorySettingsStore::Write(root, key, name, value);
  }
  // Holds value names, not keys, and is matched regardless of root.
  std::set<std::string> failing;
};

// The per-user values the settings window owns, with the control that shows each.
const std::map<std::string, C> kSettingsValues = {
    {stored::hotkeyClearBrowserCheck, C::hotkeyClearBrowserCheck},
    {stored::hotkeyCheck, C::hotkeyCheck},
    {stored::hotkeyChoice, C::hotkeyChoice},
    {stored::autoIpChangeCheck, C::autoIpChangeCheck},
    {stored::autoIpChangeInterval, C::autoIpChangeInterval},
    {stored::autoIpChangeClearBrowserCheck, C::autoIpChangeClearBrowserCheck},
    {stored::redialCheck, C::redialCheck},
    {stored::redialInterval, C::redialInterval},
    {stored::minimizeOnConnectCheck, C::minimizeOnConnectCheck},
    {stored::networkLockCheck, C::networkLockCheck},
};

// Owns one instance of every collaborator. The members are declared in dependency order, because
// later members are constructed from earlier ones.
class SettingsControllerTest : public ::testing::Test {
 protected:
  // The adapters are eth0 with its own gateway, gwlink whose gateway is kGateway, and vpnlink with
  // the client address and no gateway.
  SettingsControllerTest() {
    // Game routes are loaded: one adapter has their gateway as its own, the VPN link has the
    // client address.
    tables.adapters = {Adapter("eth0", 2, "192.168.1.100", "192.168.1.1"),
                       Adapter("gwlink", 3, "172.16.0.2", kGateway),
                       Adapter("vpnlink", 4, kClient, "")};
    // A single route through kGateway gives the DNS control loaded game routes to find the
    // gateway's adapter by.
    gameRoutes[0] = {"1.2.3.0", "255.255.255.0", kGateway};
  }

  // Every call makes a new controller, so a test can reopen the window to see what the last
  // confirm stored.
  std::unique_ptr<SettingsController> Open() {
    // The lambda reads client_ip each time it is called, so a change made after Open still counts
    // at apply time, as in the exclusive-choice test.
    auto controller = std::make_unique<SettingsController>(session, store, hotkey, &dns,
                                                           [this] { return client_ip; });
    // The view is attached before OnShow so that anything shown while loading reaches the
    // recording view.
    controller->AttachView(&view);
    controller->OnShow();
    return controller;
  }

  // Empties the store between the cases of a table.
  void ResetStore() {
    // Deletes each value currently under the user key but leaves the key itself.
    for (const std::string& name : StoredNames())
      store.DeleteValue(SettingsRoot::CurrentUser, kUserSettingsKey, name);
    // Clears the NameServer values of the two adapters the DNS tests read back.
    for (const char* adapter : {"gwlink", "vpnlink"})
      store.DeleteValue(SettingsRoot::LocalMachine, kTcpipInterfacesKey + std::string(adapter),
                        kNameServerValue);
    // Without this, a write failure set by one case would leak into the next.
    store.failing.clear();
    // Clearing here lets a later `applier.calls.empty()` check see only the current case.
    applier.calls.clear();
  }

  // Flags are stored as Integer 1 or 0, the same kind the confirm test expects the controller to
  // write.
  void StoreFlag(const char* name, bool value) {
    Store(name, SettingValue::Integer(value ? 1 : 0));
  }
  void StoreText(const char* name, const std::string& text) {
    Store(name, SettingValue::String(text));
  }
  void Store(const char* name, const SettingValue& value) {
    // Creates the user key first, because these helpers run before any window has loaded.
    store.CreateKey(SettingsRoot::CurrentUser, kUserSettingsKey);
    store.Write(SettingsRoot::CurrentUser, kUserSettingsKey, name, value);
  }
  // Gives nullopt when the value was never written.
  std::optional<SettingValue> Stored(const std::string& name) {
    return store.Read(SettingsRoot::CurrentUser, kUserSettingsKey, name);
  }
  std::vector<std::string> StoredNames() {
    // Lists only values under the user key; local-machine values such as NameServer never appear
    // here.
    return store.ValueNames(SettingsRoot::CurrentUser, kUserSettingsKey);
  }
  // Returns only the text of the adapter's NameServer value. nullopt means DNS was never written
  // for that adapter.
  std::optional<std::string> NameServer(const std::string& adapter) {
    auto value =
        store.Read(SettingsRoot::LocalMachine, kTcpipInterfacesKey + adapter, kNameServerValue);
    if (!value) return std::nullopt;
    return value->text;
  }
  // Every preference of the session as text ("on", "off", seconds or "" for none, the lock
  // also "not read"), to see which ones a step changed.
  std::map<std::string, std::string> Preferences() const {
    // Reads the live session, so calling it after a step shows what that step assigned.
    const tarvo::Preferences& p = session.preferences;
    auto flag = [](bool on) -> std::string { return on ? "on" : "off"; };
    // An empty optional becomes "", which no number's text can match.
    auto seconds = [](std::optional<int> s) { return s ? std::to_string(*s) : std::string(); };
    // These key names are the ones every case table uses for expected and marked preferences.
    return {{"HotkeyOn", flag(p.hotkeyOn)},
            {"HotkeyName", p.hotkeyName},
            {"HotkeyClearsBrowser", flag(p.hotkeyClearsBrowser)},
            {"AutoIpChangeOn", flag(p.autoIpChangeOn)},
            {"AutoIpChangeSeconds", seconds(p.autoIpChangeSeconds)},
            {"AutoIpChangeClearsBrowser", flag(p.autoIpChangeClearsBrowser)},
            {"AutoRedialOn", flag(p.autoRedialOn)},
            {"AutoRedialSeconds", seconds(p.autoRedialSeconds)},
            {"MinimizeOnConnect", flag(p.minimizeOnConnect)},
            {"NetworkLock", p.networkLock == NetworkLock::NotRead ? "not read"
                            : p.networkLock == NetworkLock::On    ? "on"
                                                                  : "off"}};
  }
  // Sets every preference to a value whose text differs from the one `avoid` names for it (all
  // of them when it names none), so that a step that leaves a preference alone shows; returns
  // the marked preferences as text.
  std::map<std::string, std::string> MarkPreferences(
      const std::map<std::string, std::string>& avoid = {}) {
    // Worked example: with avoid {"HotkeyOn": "on", "AutoIpChangeSeconds": "7"}, hotkeyOn becomes
    // off, autoIpChangeSeconds 8, and every other flag on with 7 seconds.
    tarvo::Preferences& p = session.preferences;
    // Gives "" for a name absent from `avoid`, so that flag is marked on and its seconds 7.
    auto avoided = [&](const char* name) {
      auto it = avoid.find(name);
      return it == avoid.end() ? std::string() : it->second;
    };
    // A value of "-" in `avoid` (meaning "left as it was") is not "on", so that flag is marked on.
    auto flag = [&](const char* name) { return avoided(name) != "on"; };
    auto seconds = [&](const char* name) { return avoided(name) == "7" ? 8 : 7; };
    p.hotkeyOn = flag("HotkeyOn");
    // The name is always "-". The tables' "-" entries expect exactly this marked text back.
    p.hotkeyName = "-";
    p.hotkeyClearsBrowser = flag("HotkeyClearsBrowser");
    p.autoIpChangeOn = flag("AutoIpChangeOn");
    p.autoIpChangeSeconds = seconds("AutoIpChangeSeconds");
    p.autoIpChangeClearsBrowser = flag("AutoIpChangeClearsBrowser");
    p.autoRedialOn = flag("AutoRedialOn");
    p.autoRedialSeconds = seconds("AutoRedialSeconds");
    p.minimizeOnConnect = flag("MinimizeOnConnect");
    // NotRead shows as "not read", which differs from both "on" and "off", so any load or confirm
    // that sets the lock shows.
    p.networkLock = NetworkLock::NotRead;
    // Returns the marked state as text for later comparison against Preferences().
    return Preferences();
  }

  Session session;
  FailingStore store;
  VirtualScheduler scheduler;
  // The simulated hot keys depend on the scheduler declared just above.
  SimHotkeys hotkeys{scheduler};
  // Registers through the simulated hot keys and records the id in session.hotkeyId, which the
  // tests look up with KeyOf.
  IpChangeHotkey hotkey{session, &hotkeys};
  FixedNetTables tables;
  IpHelper helper{tables};
  // kRouteListCapacity entries; the constructor fills only the first.
  GameRoutes gameRoutes = GameRoutes(kRouteListCapacity);
  RecordingDnsApplier applier;
  // Reads the tables through the helper, looks up the gateway's adapter through the game routes,
  // writes NameServer into the same store, and reports each adapter to the applier.
  DnsControl dns{helper, gameRoutes, session, store, &applier};
  // Reassigning or clearing this changes the address the controller sees on its next apply.
  std::string client_ip = kClient;
  // Tests reset it by assigning a new RecordingView. The object's address is unchanged, so the
  // view pointer held by an open controller stays valid.
  RecordingView view;
};

// Every owned value is compared with its table default, so a changed default in the table needs no
// change here.
TEST_F(SettingsControllerTest, FreshStoreLoadsTheTableDefaults) {
  auto settings = Open();
  const auto& state = settings->State();
  for (const auto& [name, control] : kSettingsValues) {
    SCOPED_TRACE(name);
    // SCOPED_TRACE names the value whose check fails.
    const StoredValue* value = FindStoredValue(SettingsRoot::CurrentUser, name);
    ASSERT_NE(value, nullptr);
    // Flags compare the checkbox state; all other kinds compare the control's text.
    if (value->kind == StoredKind::Flag)
      EXPECT_EQ(state.Checked(control), value->flag_when_missing);
    else
      EXPECT_EQ(state.Text(control), value->text_when_missing);
  }
  // taskmincheck is the only flag whose default is on.
  EXPECT_TRUE(state.Checked(C::minimizeOnConnectCheck));
  // The custom servers box is prefilled even though the keep-current choice is selected.
  EXPECT_EQ(state.Text(C::dnsCustomServersEdit), "202.96.128.86,202.96.134.33");
  // Opening never preselects a DNS change.
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::KeepCurrent);
  // With every feature off, the seconds and hot key name stay empty, because their texts are
  // loaded only for a feature that is on.
  EXPECT_EQ(Preferences(), (std::map<std::string, std::string>{{"HotkeyOn", "off"},
                                                               {"HotkeyName", ""},
                                                               {"HotkeyClearsBrowser", "off"},
                                                               {"AutoIpChangeOn", "off"},
                                                               {"AutoIpChangeSeconds", ""},
                                                               {"AutoIpChangeClearsBrowser", "off"},
                                                               {"AutoRedialOn", "off"},
                                                               {"AutoRedialSeconds", ""},
                                                               {"MinimizeOnConnect", "on"},
                                                               {"NetworkLock", "off"}}));
  // Loading creates the key but stores nothing.
  EXPECT_TRUE(store.KeyExists(SettingsRoot::CurrentUser, kUserSettingsKey));
  // Defaults are shown, not written, so the store stays empty until a confirm.
  EXPECT_TRUE(StoredNames().empty());
}

// Pins every entry of the stored-values table: 15 under the current user and 7 under the local
// machine.
TEST_F(SettingsControllerTest, StoredValuesTableHasEveryNameKindAndDefault) {
  struct Expected {
    const char* name;
    SettingsRoot root;
    StoredKind kind;
    bool flag_default;
    const char* text_default;
  };
  const auto user = SettingsRoot::CurrentUser;
  const auto machine = SettingsRoot::LocalMachine;
  // Only shortcutname (F6), acltime (180) and redialtime (30) have text defaults; password is the
  // one Protected value.
  const Expected expected[] = {
      {"savepassword", user, StoredKind::Flag, false, ""},
      {"saveautodial", user, StoredKind::Flag, false, ""},
      {"savelang", user, StoredKind::Text, false, ""},
      {"username", user, StoredKind::Text, false, ""},
      {"password", user, StoredKind::Protected, false, ""},
      {"shortcutdelcheck", user, StoredKind::Flag, false, ""},
      {"shortcutkeycheck", user, StoredKind::Flag, false, ""},
      {"shortcutname", user, StoredKind::Text, false, "F6"},
      {"aclcheck", user, StoredKind::Flag, false, ""},
      {"acltime", user, StoredKind::Text, false, "180"},
      {"acldelcheck", user, StoredKind::Flag, false, ""},
      {"redialcheck", user, StoredKind::Flag, false, ""},
      {"redialtime", user, StoredKind::Text, false, "30"},
      {"taskmincheck", user, StoredKind::Flag, true, ""},
      {"stoplocalcheck", user, StoredKind::Flag, false, ""},
      {"AREACombobox2", machine, StoredKind::Text, false, ""},
      {"IPCombobox2", machine, StoredKind::Text, false, ""},
      {"apptype", machine, StoredKind::Text, false, ""},
      {"routetype", machine, StoredKind::Text, false, ""},
      {"gameareainfo", machine, StoredKind::Text, false, ""},
      {"gamenameinfo", machine, StoredKind::Text, false, ""},
      {"gameclassinfo", machine, StoredKind::Text, false, ""},
  };
  // The matching size, together with one successful lookup per name, means the table has exactly
  // these entries.
  ASSERT_EQ(kStoredValues.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const StoredValue* value = FindStoredValue(e.root, e.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, e.kind);
    EXPECT_EQ(value->flag_when_missing, e.flag_default);
    EXPECT_EQ(value->text_when_missing, e.text_default);
    // Each name lives under one root only.
    EXPECT_EQ(FindStoredValue(e.root == user ? machine : user, e.name), nullptr);
  }
}

// Each case stores a feature flag and, optionally, its text, then opens the window and checks the
// shown text, the session preferences the load sets, and for the hot key what was registered.
// Worked: hotkey off with F10 stored shows F6, leaves HotkeyName marked and logs one unregister.
TEST_F(SettingsControllerTest, StoredTextsLoadOnlyWhileTheirFeatureIsOn) {
  struct Case {
    const char* flag;
    bool on;
    const char* text_name;
    const char* stored_text;
    C control;
    const char* shown;
    // "-" marks a preference the load must leave untouched.
    std::map<std::string, std::string> session;  // the preferences this block sets
  } cases[] = {
      {stored::hotkeyCheck,
       true,
       stored::hotkeyChoice,
       "F10",
       C::hotkeyChoice,
       "F10",
       {{"HotkeyOn", "on"}, {"HotkeyName", "F10"}}},
      {stored::hotkeyCheck,
       true,
       stored::hotkeyChoice,
       "END",
       C::hotkeyChoice,
       "END",
       {{"HotkeyOn", "on"}, {"HotkeyName", "END"}}},
      // A name outside the nine leaves no key chosen and nothing registered.
      {stored::hotkeyCheck,
       true,
       stored::hotkeyChoice,
       "F5",
       C::hotkeyChoice,
       "",
       {{"HotkeyOn", "on"}, {"HotkeyName", ""}}},
      {stored::hotkeyCheck,
       false,
       stored::hotkeyChoice,
       "F10",
       C::hotkeyChoice,
       "F6",
       {{"HotkeyOn", "off"}, {"HotkeyName", "-"}}},
      {stored::autoIpChangeCheck,
       true,
       stored::autoIpChangeInterval,
       "300",
       C::autoIpChangeInterval,
       "300",
       {{"AutoIpChangeOn", "on"}, {"AutoIpChangeSeconds", "300"}}},
      {stored::autoIpChangeCheck,
       false,
       stored::autoIpChangeInterval,
       "300",
       C::autoIpChangeInterval,
       "180",
       {{"AutoIpChangeOn", "off"}, {"AutoIpChangeSeconds", "-"}}},
      {stored::redialCheck,
       true,
       stored::redialInterval,
       "45",
       C::redialInterval,
       "45",
       {{"AutoRedialOn", "on"}, {"AutoRedialSeconds", "45"}}},
      {stored::redialCheck,
       false,
       stored::redialInterval,
       "45",
       C::redialInterval,
       "30",
       {{"AutoRedialOn", "off"}, {"AutoRedialSeconds", "-"}}},
      // A feature stored on without its text takes the design value.
      {stored::hotkeyCheck,
       true,
       stored::hotkeyChoice,
       nullptr,
       C::hotkeyChoice,
       "F6",
       {{"HotkeyOn", "on"}, {"HotkeyName", "F6"}}},
      {stored::autoIpChangeCheck,
       true,
       stored::autoIpChangeInterval,
       nullptr,
       C::autoIpChangeInterval,
       "180",
       {{"AutoIpChangeOn", "on"}, {"AutoIpChangeSeconds", "180"}}},
      {stored::redialCheck,
       true,
       stored::redialInterval,
       nullptr,
       C::redialInterval,
       "30",
       {{"AutoRedialOn", "on"}, {"AutoRedialSeconds", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + (c.on ? " on, " : " off, ") +
                 (c.stored_text ? c.stored_text : "missing"));
    // The store is shared by every case, so it is emptied first.
    ResetStore();
    StoreFlag(c.flag, c.on);
    // A null stored_text leaves the text missing, which exercises the design default.
    if (c.stored_text) StoreText(c.text_name, c.stored_text);
    // Marks preferences away from this case's expected values so an untouched preference is
    // visible.
    auto marked = MarkPreferences(c.session);
    // Only the hot key calls made by this Open should be in the log.
    hotkeys.ClearLog();
    auto settings = Open();
    EXPECT_EQ(settings->State().Text(c.control), c.shown);
    auto preferences = Preferences();
    for (const auto& [name, value] : c.session)  // "-": left as it was
      EXPECT_EQ(preferences[name], value == "-" ? marked[name] : value) << name;
    if (c.control == C::hotkeyChoice) {
      if (!c.on) {  // the hot key is given up
        ASSERT_EQ(hotkeys.Log().size(), 1u);
        // An offset of 0 from rfind means the one log line begins with "unregister <id>".
        EXPECT_EQ(hotkeys.Log()[0].rfind("unregister " + std::to_string(session.hotkeyId), 0), 0u);
      } else if (auto key = HotkeyByName(c.shown)) {
        EXPECT_EQ(hotkeys.KeyOf(session.hotkeyId), key);
      } else {
        // An unlisted name such as F5 neither registers nor unregisters anything.
        EXPECT_TRUE(hotkeys.Log().empty());
      }
    }
  }
}

// With every feature on and both automatic features loaded together, a wrongly typed value stops
// only its own block. Its preferences keep their marked values while every other block loads.
// Worked: a broken hotkeyChoice leaves HotkeyOn unset too, so the block assigns nothing once a
// read fails.
TEST_F(SettingsControllerTest, RegistryErrorEndsOnlyItsOwnBlock) {
  // Every feature on; one value of one block is stored with the wrong type.
  struct Case {
    const char* broken;
    // Listed names expect their marked value; all others expect the loaded one.
    std::set<std::string> untouched;  // preferences of the broken block
  } cases[] = {
      {stored::hotkeyClearBrowserCheck, {"HotkeyOn", "HotkeyName", "HotkeyClearsBrowser"}},
      {stored::hotkeyChoice, {"HotkeyOn", "HotkeyName", "HotkeyClearsBrowser"}},
      {stored::autoIpChangeInterval,
       {"AutoIpChangeOn", "AutoIpChangeSeconds", "AutoIpChangeClearsBrowser"}},
      {stored::redialInterval, {"AutoRedialOn", "AutoRedialSeconds"}},
      {stored::minimizeOnConnectCheck, {"MinimizeOnConnect", "NetworkLock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    ResetStore();
    for (const char* flag :
         {stored::hotkeyClearBrowserCheck, stored::hotkeyCheck, stored::autoIpChangeCheck,
          stored::autoIpChangeClearBrowserCheck, stored::redialCheck,
          stored::minimizeOnConnectCheck, stored::networkLockCheck})
      StoreFlag(flag, true);
    StoreText(stored::hotkeyChoice, "F9");
    StoreText(stored::autoIpChangeInterval, "60");
    StoreText(stored::redialInterval, "20");
    // The table's kind decides the wrong type to write.
    const bool broken_is_flag =
        FindStoredValue(SettingsRoot::CurrentUser, c.broken)->kind == StoredKind::Flag;
    // A flag gets the string "1"; a text gets the integer 1.
    Store(c.broken, broken_is_flag ? SettingValue::String("1") : SettingValue::Integer(1));
    const std::map<std::string, std::string> loaded = {
        {"HotkeyOn", "on"},       {"HotkeyName", "F9"},          {"HotkeyClearsBrowser", "on"},
        {"AutoIpChangeOn", "on"}, {"AutoIpChangeSeconds", "60"}, {"AutoIpChangeClearsBrowser", "on"},
        {"AutoRedialOn", "on"},   {"AutoRedialSeconds", "20"},   {"MinimizeOnConnect", "on"},
        {"NetworkLock", "on"}};
    // Marking away from `loaded` makes every preference differ from what a good load would set.
    const auto marked = MarkPreferences(loaded);

    // Loading happens in OnShow, so the returned controller is not needed.
    Open();
    for (const auto& [name, value] : Preferences())
      EXPECT_EQ(value, c.untouched.count(name) ? marked.at(name) : loaded.at(name)) << name;
  }
}

// Captions are chosen from session.language when the window is shown.
TEST_F(SettingsControllerTest, CaptionsFollowTheLanguageWhenShown) {
  struct Case {
    int lang;
    C control;
    const char* caption;
  } cases[] = {
      {kLangUnset, C::window, "高级设置"},
      {kLangSimplified, C::otherGroup, "其它"},
      {kLangEnglish, C::window, "Advanced settings"},
      {kLangEnglish, C::hotkeyClearBrowserCheck, "Auto clean  IE cache and Cookies when change ip"},
      {kLangEnglish, C::autoIpChangeIntervalLabel, "Interval:"},
      {kLangEnglish, C::redialIntervalUnit, "seconds"},
      {kLangEnglish, C::minimizeOnConnectCheck, "Minimized to the tray After successful"},
      {kLangEnglish, C::dnsPodRadio, "Set to DNSPodDNS(119.29.29.29,182.254.116.116)"},
      {kLangEnglish, C::dnsAliRadio, "Set to Ali DNS(223.5.5.5,223.6.6.6)"},
      {kLangEnglish, C::okButton, "OK"},
      {kLangSimplified, C::autoIpChangeIntervalLabel, "时间间隔为："},
      {kLangSimplified, C::dnsAliRadio, "设置为阿里DNS(223.5.5.5,223.6.6.6)"},
      // Traditional texts are converted at display time; two labels from a source with an
      // ASCII colon.
      {kLangTraditional, C::window, "高級設置"},
      {kLangTraditional, C::autoIpChangeIntervalLabel, "時間間隔為:"},
      {kLangTraditional, C::redialIntervalLabel, "重撥間隔時間:"},
      {kLangTraditional, C::dnsAliRadio, "設置為阿里DNS(223.5.5.5,223.6.6.6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lang) + " " + c.caption);
    // Set before Open, because OnShow reads the language.
    session.language = c.lang;
    EXPECT_EQ(Open()->State().Caption(c.control), c.caption);
  }
  // As designed, before the window is shown, the Ali choice carries a mistyped address.
  SettingsController unshown(session, store, hotkey);
  EXPECT_EQ(unshown.State().Caption(C::dnsAliRadio), "设置为阿里DNS(223.5.5.5,223.6,6,6)");
  // This differs from the Simplified caption OnShow gives the same group, so showing replaces
  // captions even when the language is Simplified.
  EXPECT_EQ(unshown.State().Caption(C::otherGroup), "其它设置");
}

// Only the exact flag "2" shows the hot key and auto-IP-change groups. "", "1", "3" and "22" all
// hide them, so "22" is not read as a prefix match.
TEST_F(SettingsControllerTest, IpChangeGroupsShowOnlyWhenTheServiceOffersThem) {
  for (const char* flag : {"2", "", "1", "3", "22"}) {
    SCOPED_TRACE(flag);
    BootstrapReply reply;
    reply.ipChangeFlag = flag;
    // The reply reaches the window only through the session.
    ApplyBootstrapReply(reply, session);
    auto settings = Open();
    const bool offered = std::string(flag) == "2";
    EXPECT_EQ(settings->State().Visible(C::autoIpChangeGroup), offered);
    EXPECT_EQ(settings->State().Visible(C::hotkeyGroup), offered);
    EXPECT_TRUE(settings->State().Visible(C::redialGroup));
    EXPECT_TRUE(settings->State().Visible(C::otherGroup));
    EXPECT_TRUE(settings->State().Visible(C::dnsGroup));
  }
}

// While connected, only the DNS choice, its edit box, the window and the two buttons stay enabled;
// when idle, every control is enabled.
TEST_F(SettingsControllerTest, WhileConnectedOnlyTheDnsChoiceAndTheButtonsAreUsable) {
  const std::set<C> usable = {C::window,          C::dnsGroup,
                              C::dnsKeepRadio,    C::dnsLocalDefaultRadio,
                              C::dnsPodRadio,     C::dnsAliRadio,
                              C::dnsOpenDnsRadio, C::dnsSafeRadio,
                              C::dnsCustomRadio,  C::dnsCustomServersEdit,
                              C::okButton,        C::cancelButton};
  for (bool connected : {false, true}) {
    session.link.connected = connected;
    auto settings = Open();
    // Walks every control index up to kCount, so a new control is checked without editing this
    // test.
    for (int i = 0; i < static_cast<int>(C::kCount); ++i) {
      const C control = static_cast<C>(i);
      EXPECT_EQ(settings->State().Enabled(control), !connected || usable.count(control))
          << "control " << i << (connected ? " connected" : " idle");
    }
  }
}

// When the desktop offers no hot keys, the label replaces the check and choice, and the label's
// hint explains why in the session's language.
TEST_F(SettingsControllerTest, UnavailableHotKeyIsExplainedInTheHotKeyGroup) {
  struct Case {
    bool available;
    int lang;
    const char* caption;
  } cases[] = {
      {true, kLangEnglish, ""},
      {false, kLangEnglish, "Hot key unavailable: no X display"},
      {false, kLangSimplified, "热键不可用：没有X显示"},
  };
  for (const Case& c : cases) {
    hotkeys.SetAvailable(c.available);
    session.language = c.lang;
    // The hot key group is shown only when the service offers IP change.
    session.service.ipChangeOffered = true;
    auto settings = Open();
    const auto& state = settings->State();
    EXPECT_EQ(state.Visible(C::hotkeyUnavailableLabel), !c.available);
    EXPECT_EQ(state.Visible(C::hotkeyCheck), c.available);
    EXPECT_EQ(state.Visible(C::hotkeyChoice), c.available);
    if (!c.available) {
      EXPECT_EQ(state.Caption(C::hotkeyUnavailableLabel), c.caption);
      EXPECT_NE(settings->Hint(C::hotkeyUnavailableLabel)
                    .find(c.lang == kLangEnglish ? "Wayland" : "X显示"),
                std::string::npos);
    }
  }
  // The preference is still kept while the desktop has no hot keys.
  hotkeys.SetAvailable(false);
  auto settings = Open();
  settings->SetChecked(C::hotkeyCheck, true);
  // Index 3 is F9, the same index the confirm test uses.
  settings->SelectItem(C::hotkeyChoice, 3);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::hotkeyCheck), SettingValue::Integer(1));
  EXPECT_EQ(Stored(stored::hotkeyChoice), SettingValue::String("F9"));
  EXPECT_TRUE(session.preferences.hotkeyOn);
}

// Checks run in this order: the conflict between both features, then the auto-IP-change interval
// (empty, below 30, not a whole number), then the redial interval (empty, below 15, not a whole
// number). Worked: "29" with an empty redial text reports the 30-second rule first.
TEST_F(SettingsControllerTest, ConfirmChecksTheIntervalsInOrder) {
  struct Case {
    bool acl_on;
    bool redial_on;
    const char* autoIpChangeInterval;
    const char* redialInterval;
    int lang;
    // An empty or too-small interval is refused even for a feature that is off.
    const char* warning;  // null: accepted
  } cases[] = {
      {true, true, "180", "30", kLangEnglish,
       "Auto redial and Auto Change IP cannot simultaneously enabled"},
      {true, true, "180", "30", kLangSimplified, "自动换IP和自动重拨不能同时启用"},
      {true, true, "", "", kLangEnglish,
       "Auto redial and Auto Change IP cannot simultaneously enabled"},
      // The checks run with the features off too.
      {false, false, "", "30", kLangEnglish, "Interval can not be empty"},
      {false, false, "29", "30", kLangEnglish, "Interval Time cannot be less than 30 seconds"},
      {false, false, "29", "30", kLangSimplified, "间隔时间不能小于30秒"},
      {false, false, "29", "30", kLangTraditional, "間隔時間不能小於30秒"},
      {false, false, "-5", "30", kLangEnglish, "Interval Time cannot be less than 30 seconds"},
      {false, false, "30", "30", kLangEnglish, nullptr},
      {true, false, "030", "15", kLangEnglish, nullptr},
      {true, false, "+30", "15", kLangEnglish, nullptr},
      // Texts that are not whole numbers are refused with their own warning.
      {true, false, "abc", "30", kLangEnglish, "Interval must be a whole number of seconds"},
      {true, false, " 30", "30", kLangEnglish, "Interval must be a whole number of seconds"},
      {true, false, "30.5", "30", kLangSimplified, "间隔时间必须是整数秒"},
      {true, false, "99999999999", "30", kLangEnglish,
       "Interval must be a whole number of seconds"},
      // The first failing check wins.
      {false, false, "29", "", kLangEnglish, "Interval Time cannot be less than 30 seconds"},
      {false, false, "30", "", kLangEnglish, "auto redial Interval can not be empty"},
      {false, true, "30", "", kLangSimplified, "自动重拨间隔时间不能为空"},
      {false, true, "30", "14", kLangEnglish,
       "auto redial Interval Time cannot be less than 15 seconds"},
      {false, false, "30", "14", kLangSimplified, "自动重拨间隔时间不能小于15秒"},
      {false, true, "30", "15", kLangEnglish, nullptr},
      {false, true, "30", "x15", kLangEnglish,
       "auto redial Interval must be a whole number of seconds"},
      {false, true, "30", "1e3", kLangTraditional, "自動重撥間隔時間必須是整數秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.autoIpChangeInterval) + " / " + c.redialInterval + " lang " +
                 std::to_string(c.lang));
    ResetStore();
    // A fresh view drops the previous case's messages and close count.
    view = RecordingView();
    session.language = c.lang;
    auto settings = Open();
    settings->SetChecked(C::autoIpChangeCheck, c.acl_on);
    settings->SetChecked(C::redialCheck, c.redial_on);
    settings->SetText(C::autoIpChangeInterval, c.autoIpChangeInterval);
    settings->SetText(C::redialInterval, c.redialInterval);
    // A refused confirm must show exactly one warning and leave the window open.
    settings->ApplySettings();
    if (c.warning) {
      EXPECT_EQ(view.messages, (std::vector<Message>{{MessageIcon::Warning, c.warning}}));
      EXPECT_EQ(view.closes, 0);
      // Nothing is stored when a check fails.
      EXPECT_TRUE(StoredNames().empty());
      // The window keeps the user's entries.
      EXPECT_EQ(settings->State().Text(C::autoIpChangeInterval), c.autoIpChangeInterval);
    } else {
      EXPECT_TRUE(view.messages.empty());
      EXPECT_EQ(view.closes, 1);
      // Accepted texts are stored as typed, so "030" and "+30" stay as they are.
      EXPECT_EQ(Stored(stored::autoIpChangeInterval), SettingValue::String(c.autoIpChangeInterval));
      EXPECT_EQ(Stored(stored::redialInterval), SettingValue::String(c.redialInterval));
    }
  }
}

// Both automatic features are switched on in every case, so validation always fails. The
// NameServer writes and the information message show that the DNS choice was already applied.
TEST_F(SettingsControllerTest, DnsChoiceIsAppliedBeforeValidationAndEvenWhenItFails) {
  struct Case {
    C choice;
    const char* custom;
    // nullopt expects neither adapter to be written.
    std::optional<std::string> written;  // NameServer of both adapters
  } cases[] = {
      {C::dnsKeepRadio, "", std::nullopt},
      {C::dnsPodRadio, "", "8.8.8.8,8.8.4.4"},
      {C::dnsAliRadio, "", "223.5.5.5,223.6.6.6"},
      {C::dnsOpenDnsRadio, "", "208.67.222.222,208.67.220.220"},
      {C::dnsSafeRadio, "", "114.114.114.119,114.114.115.119"},
      {C::dnsCustomRadio, " 1.1.1.1, 9.9.9.9 ,8.8.8.8", " 1.1.1.1, 9.9.9.9 ,8.8.8.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    ResetStore();
    view = RecordingView();
    session.language = kLangEnglish;
    auto settings = Open();
    // Checking a radio selects that choice.
    settings->SetChecked(c.choice, true);
    // The text matters only for the custom choice, which stores it with its spaces unchanged.
    settings->SetText(C::dnsCustomServersEdit, c.custom);
    // Both features on guarantees the conflict warning.
    settings->SetChecked(C::autoIpChangeCheck, true);
    settings->SetChecked(C::redialCheck, true);
    settings->ApplySettings();
    EXPECT_EQ(NameServer("gwlink"), c.written);
    EXPECT_EQ(NameServer("vpnlink"), c.written);  // found through the client address
    // The note of what the DNS choice did, then the validation's warning.
    ASSERT_EQ(view.messages.size(), c.written ? 2u : 1u);
    if (c.written) {
      EXPECT_EQ(view.messages[0], (Message{MessageIcon::Information,
                                           "DNS of gwlink set through systemd-resolved\n"
                                           "DNS of vpnlink set through systemd-resolved"}));
    }
    // The warning comes last, after the DNS note.
    EXPECT_EQ(view.messages.back().icon, MessageIcon::Warning);
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(StoredNames().empty());
  }
}

// Unchecking the selected radio changes nothing; checking another clears the previous one. Without
// a client address, only the gateway's adapter gets DNS.
TEST_F(SettingsControllerTest, DnsChoicesAreExclusiveAndTheClientAddressComesFromTheLink) {
  auto settings = Open();
  settings->SetChecked(C::dnsOpenDnsRadio, true);
  settings->SetChecked(C::dnsOpenDnsRadio, false);  // a choice is not unchecked by itself
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::OpenDns);
  settings->SetChecked(C::dnsAliRadio, true);
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::Ali);
  EXPECT_FALSE(settings->State().Checked(C::dnsOpenDnsRadio));
  EXPECT_FALSE(settings->State().Checked(C::dnsKeepRadio));

  // Cleared after Open, which works because the controller asks for the address at apply time.
  client_ip.clear();  // no link up: only the gateway's adapter is written
  settings->ApplySettings();
  EXPECT_EQ(NameServer("gwlink"), "223.5.5.5,223.6.6.6");
  EXPECT_EQ(NameServer("vpnlink"), std::nullopt);
  // Default intervals pass validation, so the window closes.
  EXPECT_EQ(view.closes, 1);
}

// An empty custom DNS text is refused before the DNS is applied and before validation. Nothing is
// stored, the applier is never called and dnsChanged stays false.
TEST_F(SettingsControllerTest, EmptyCustomDnsEndsTheConfirmBeforeAnythingElse) {
  session.language = kLangSimplified;
  auto settings = Open();
  settings->SetChecked(C::dnsCustomRadio, true);
  settings->SetText(C::dnsCustomServersEdit, "");
  settings->SetChecked(C::autoIpChangeCheck, true);
  settings->SetChecked(C::redialCheck, true);  // would fail validation, which never runs
  settings->ApplySettings();
  EXPECT_EQ(view.messages, (std::vector<Message>{{MessageIcon::Warning, "DNS IP不能为空"}}));
  EXPECT_EQ(view.closes, 0);
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_TRUE(applier.calls.empty());
  EXPECT_FALSE(session.changes.dnsChanged);
}

// A full confirm writes 10 values: flags as Integer, texts as String. Redial is off, so its
// interval text "20" is stored but the session's redial seconds stay empty.
TEST_F(SettingsControllerTest, ConfirmStoresEveryValueWithItsKindAndSetsTheSession) {
  auto settings = Open();
  settings->SetChecked(C::hotkeyCheck, true);
  settings->SelectItem(C::hotkeyChoice, 3);  // F9
  settings->SetChecked(C::hotkeyClearBrowserCheck, true);
  settings->SetChecked(C::autoIpChangeCheck, true);
  settings->SetText(C::autoIpChangeInterval, "60");
  settings->SetChecked(C::autoIpChangeClearBrowserCheck, true);
  settings->SetText(C::redialInterval, "20");
  settings->SetChecked(C::networkLockCheck, true);
  settings->SetChecked(C::minimizeOnConnectCheck, false);
  settings->ApplySettings();
  EXPECT_EQ(view.closes, 1);

  const std::map<std::string, SettingValue> expected = {
      {stored::hotkeyClearBrowserCheck, SettingValue::Integer(1)},
      {stored::hotkeyCheck, SettingValue::Integer(1)},
      {stored::hotkeyChoice, SettingValue::String("F9")},
      {stored::autoIpChangeCheck, SettingValue::Integer(1)},
      {stored::autoIpChangeInterval, SettingValue::String("60")},
      {stored::autoIpChangeClearBrowserCheck, SettingValue::Integer(1)},
      {stored::redialCheck, SettingValue::Integer(0)},
      {stored::redialInterval, SettingValue::String("20")},
      {stored::minimizeOnConnectCheck, SettingValue::Integer(0)},
      {stored::networkLockCheck, SettingValue::Integer(1)},
  };
  // Exactly the 10 owned values, with nothing else written under the user key.
  EXPECT_EQ(StoredNames().size(), expected.size());
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Stored(name), value);
    const StoredKind kind = FindStoredValue(SettingsRoot::CurrentUser, name)->kind;
    // The stored kind follows the table: Flag becomes Integer, every other kind String.
    EXPECT_EQ(value.kind,
              kind == StoredKind::Flag ? SettingValue::Kind::Integer : SettingValue::Kind::String);
  }
  EXPECT_EQ(Preferences(), (std::map<std::string, std::string>{{"HotkeyOn", "on"},
                                                               {"HotkeyName", "F9"},
                                                               {"HotkeyClearsBrowser", "on"},
                                                               {"AutoIpChangeOn", "on"},
                                                               {"AutoIpChangeSeconds", "60"},
                                                               {"AutoIpChangeClearsBrowser", "on"},
                                                               {"AutoRedialOn", "off"},
                                                               {"AutoRedialSeconds", ""},
                                                               {"MinimizeOnConnect", "off"},
                                                               {"NetworkLock", "on"}}));
  // The confirmed key is registered under the session's id.
  EXPECT_EQ(hotkeys.KeyOf(session.hotkeyId), VirtualKey::F9);

  // The next window shows what was stored.
  auto reopened = Open();
  // Reopening reads back each stored value. The redial interval is skipped because redial is off,
  // so the window shows its default rather than "20".
  for (const auto& [name, control] : kSettingsValues) {
    SCOPED_TRACE(name);
    const SettingValue& value = expected.at(name);
    if (value.kind == SettingValue::Kind::Integer) {
      EXPECT_EQ(reopened->State().Checked(control), value.number != 0);
    } else if (name != stored::redialInterval) {  // not read while redial is off
      EXPECT_EQ(reopened->State().Text(control), value.text);
    }
  }
}

// A disabled hot key shows the default F6, and confirming writes that shown F6 over the stored
// F11.
TEST_F(SettingsControllerTest, HotKeyDisabledInTheStoreShowsF6AndStoresIt) {
  StoreFlag(stored::hotkeyCheck, false);
  StoreText(stored::hotkeyChoice, "F11");
  auto settings = Open();
  EXPECT_EQ(settings->State().Text(C::hotkeyChoice), "F6");
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::hotkeyChoice), SettingValue::String("F6"));
}

// An unlisted stored name selects no item (index -1), yet confirming writes the original text back
// with no store error.
TEST_F(SettingsControllerTest, AStoredKeyNameOutsideTheListIsStoredBackAsItWas) {
  StoreFlag(stored::hotkeyCheck, true);
  StoreText(stored::hotkeyChoice, "F5");
  auto settings = Open();
  EXPECT_EQ(settings->State().ItemIndex(C::hotkeyChoice), -1);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::hotkeyChoice), SettingValue::String("F5"));
  EXPECT_TRUE(settings->StoreError().empty());
  // Until the user picks a key of the list.
  settings = Open();
  // Index 1 is F7.
  settings->SelectItem(C::hotkeyChoice, 1);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::hotkeyChoice), SettingValue::String("F7"));
}

// Both automatic features stored on, with a redial interval too short: the window refuses every
// confirm, but a change of one preference is checked for what it concerns, so the command line
// can mend the file one value at a time.
TEST_F(SettingsControllerTest, OneChangeIsCheckedForWhatItConcerns) {
  // A switch case uses SetChecked; any other value is typed into the control.
  struct Case {
    C control;
    std::string value;    // "on"/"off" for a switch
    const char* warning;  // nullptr: stored and closed
  };
  // Worked: the redial interval "60" is accepted although both features stay on, because only that
  // interval is checked. Switching redial on keeps the conflict and is refused.
  const Case cases[] = {
      {C::redialInterval, "60", nullptr},
      {C::redialCheck, "off", nullptr},
      {C::autoIpChangeCheck, "off", nullptr},
      {C::minimizeOnConnectCheck, "off", nullptr},
      {C::hotkeyCheck, "on", nullptr},
      {C::redialInterval, "5", "auto redial Interval Time cannot be less than 15 seconds"},
      {C::redialCheck, "on", "Auto redial and Auto Change IP cannot simultaneously enabled"},
      {C::autoIpChangeInterval, "20", "Interval Time cannot be less than 30 seconds"},
  };
  session.language = kLangEnglish;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.control)) + "=" + c.value);
    ResetStore();
    StoreFlag(stored::autoIpChangeCheck, true);
    StoreText(stored::autoIpChangeInterval, "180");
    StoreFlag(stored::redialCheck, true);
    StoreText(stored::redialInterval, "5");
    view = RecordingView();
    auto settings = Open();
    if (c.value == "on" || c.value == "off")
      settings->SetChecked(c.control, c.value == "on");
    else
      settings->SetText(c.control, c.value);
    // Only the checks that concern this control run.
    settings->ConfirmChange(c.control);
    if (!c.warning) {
      EXPECT_EQ(view.closes, 1);
      EXPECT_TRUE(view.messages.empty());
      if (c.control == C::redialInterval) {
        EXPECT_EQ(Stored(stored::redialInterval), SettingValue::String(c.value));
      }
    } else {
      EXPECT_EQ(view.closes, 0);
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_EQ(view.messages[0].text, c.warning);
      // A refused change leaves the stored "5" as it was.
      EXPECT_EQ(Stored(stored::redialInterval), SettingValue::String("5"));  // nothing stored
    }
  }
  // The window itself keeps checking everything.
  ResetStore();
  StoreFlag(stored::autoIpChangeCheck, true);
  StoreFlag(stored::redialCheck, true);
  view = RecordingView();
  auto settings = Open();
  settings->SetText(C::redialInterval, "60");
  settings->ApplySettings();
  EXPECT_EQ(view.closes, 0);
}

// A missing taskmincheck loads checked without being written, and the next confirm stores it as 1.
TEST_F(SettingsControllerTest, MissingTaskmincheckLoadsCheckedAndIsStoredOnConfirm) {
  StoreFlag(stored::networkLockCheck, true);
  auto settings = Open();
  EXPECT_TRUE(settings->State().Checked(C::minimizeOnConnectCheck));
  EXPECT_EQ(Stored(stored::minimizeOnConnectCheck), std::nullopt);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::minimizeOnConnectCheck), SettingValue::Integer(1));

  // A stored 0 overrides the checked default.
  StoreFlag(stored::minimizeOnConnectCheck, false);  // a stored "off" is kept
  EXPECT_FALSE(Open()->State().Checked(C::minimizeOnConnectCheck));
}

// A failed write stops the remaining preference assignments of its block. The other blocks still
// store, and the window closes without a message. StoreError keeps the exception text for the
// caller.
TEST_F(SettingsControllerTest, SaveErrorEndsOnlyItsOwnBlockAndTheWindowStillCloses) {
  struct Case {
    const char* failing;
    std::set<std::string> untouched;  // preferences set after the failed write in its block
    // Checked only for presence, not for their values.
    std::set<std::string> saved;      // values of the other blocks, stored anyway
  } cases[] = {
      {stored::hotkeyChoice,
       {"HotkeyOn", "HotkeyName"},
       {stored::autoIpChangeInterval, stored::redialInterval}},
      {stored::autoIpChangeInterval,
       {"AutoIpChangeOn", "AutoIpChangeSeconds"},
       {stored::hotkeyChoice, stored::redialInterval}},
      {stored::minimizeOnConnectCheck,
       {"AutoIpChangeOn", "AutoIpChangeSeconds"},
       {stored::hotkeyChoice, stored::redialInterval}},
      {stored::redialCheck,
       {"AutoRedialOn", "AutoRedialSeconds"},
       {stored::hotkeyChoice, stored::autoIpChangeInterval}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    ResetStore();
    view = RecordingView();
    // AutoRedialSeconds stays "-" because a confirm with redial off does not assign the seconds.
    const std::map<std::string, std::string> confirmed = {
        {"HotkeyOn", "on"},       {"HotkeyName", "END"},         {"HotkeyClearsBrowser", "off"},
        {"AutoIpChangeOn", "on"}, {"AutoIpChangeSeconds", "90"}, {"AutoIpChangeClearsBrowser", "off"},
        {"AutoRedialOn", "off"},  {"AutoRedialSeconds", "-"},    {"MinimizeOnConnect", "on"},
        {"NetworkLock", "off"}};  // "-": left as it was
    auto settings = Open();
    // Marked after Open so only the confirm's assignments show.
    const auto marked = MarkPreferences(confirmed);  // forget what the load set
    // The log then shows only what the confirm registers.
    hotkeys.ClearLog();
    settings->SetChecked(C::hotkeyCheck, true);
    // Index 8 is END.
    settings->SelectItem(C::hotkeyChoice, 8);  // END
    settings->SetChecked(C::autoIpChangeCheck, true);
    settings->SetText(C::autoIpChangeInterval, "90");
    settings->SetText(C::redialInterval, "25");
    // Set just before the confirm so Open's own writes are unaffected.
    store.failing = {c.failing};
    settings->ApplySettings();

    // A store failure does not keep the window open.
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(view.messages.empty());
    for (const auto& [name, value] : Preferences()) {
      const bool leftAlone = c.untouched.count(name) || confirmed.at(name) == "-";
      EXPECT_EQ(value, leftAlone ? marked.at(name) : confirmed.at(name)) << name;
    }
    for (const std::string& name : c.saved) EXPECT_TRUE(Stored(name).has_value()) << name;
    // The hot key is taken only when its block got through.
    EXPECT_EQ(hotkeys.Log().empty(), c.untouched.count("HotkeyOn") > 0);
    // Whoever confirmed can tell the user why not everything was stored.
    EXPECT_NE(settings->StoreError().find("disk full"), std::string::npos)
        << settings->StoreError();
  }
}

// Cancelling closes the window with no writes, no DNS change and no session change.
TEST_F(SettingsControllerTest, CancelStoresNothing) {
  auto settings = Open();
  settings->SetChecked(C::dnsAliRadio, true);
  settings->SetChecked(C::autoIpChangeCheck, true);
  settings->DiscardSettings();
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_TRUE(applier.calls.empty());
  EXPECT_FALSE(session.preferences.autoIpChangeOn);
}

// The startup load fills the session from the store and registers the stored hot key without any
// window, so the view sees nothing.
TEST_F(SettingsControllerTest, StartupLoadFillsTheSessionAndTakesTheHotKey) {
  StoreFlag(stored::hotkeyCheck, true);
  StoreText(stored::hotkeyChoice, "F12");
  StoreFlag(stored::redialCheck, true);
  StoreText(stored::redialInterval, "15");
  StoreFlag(stored::minimizeOnConnectCheck, false);
  LoadPreferencesAtStartup(session, store, hotkey);
  EXPECT_TRUE(session.preferences.hotkeyOn);
  EXPECT_EQ(session.preferences.hotkeyName, "F12");
  EXPECT_TRUE(session.preferences.autoRedialOn);
  EXPECT_EQ(session.preferences.autoRedialSeconds, 15);
  EXPECT_FALSE(session.preferences.autoIpChangeOn);
  EXPECT_FALSE(session.preferences.minimizeOnConnect);
  EXPECT_EQ(hotkeys.KeyOf(session.hotkeyId), VirtualKey::F12);
  EXPECT_EQ(view.closes, 0);
  EXPECT_TRUE(view.messages.empty());
}

// The network-lock hint is the same text in every language. The placeholder is available without
// an instance.
TEST_F(SettingsControllerTest, HintsAndPlaceholder) {
  auto settings = Open();
  const std::string lock_hint = settings->Hint(C::networkLockCheck);
  EXPECT_EQ(lock_hint.rfind("说明：\n\n1、当断开或无连接状态时", 0), 0u);
  EXPECT_NE(lock_hint.find("\n\n3、软件关闭后会自动恢复本地IP网络"), std::string::npos);
  // Changed after Open, and the hint text stays the same.
  session.language = kLangEnglish;  // shown unchanged in every language
  EXPECT_EQ(settings->Hint(C::networkLockCheck), lock_hint);
  EXPECT_EQ(settings->Hint(C::dnsSafeRadio),
            "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全");
  EXPECT_EQ(settings->Hint(C::dnsCustomServersEdit),
            "输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开");
  // The placeholder equals the redial interval's table default.
  EXPECT_EQ(SettingsController::Placeholder(C::redialInterval), "30");
}

}  // namespace
}  // namespace tarvo
