#include "net/settings_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "app/stored_values.h"
#include "fixed_net_tables.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/recording_dns_applier.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/virtual_scheduler.h"
#include "util/registry.h"

namespace tarvo {
namespace {

using testing::Adapter;

using C = SettingsControl;
using testing::FixedNetTables;

constexpr char kGateway[] = "10.8.0.1";  // gateway of the game routes
constexpr char kClient[] = "10.8.0.5";   // the VPN link's client address

struct Message {
  MessageIcon icon;
  std::string text;
  bool operator==(const Message&) const = default;
};

class RecordingView : public WindowView {
 public:
  void ShowMessage(MessageIcon icon, const std::string& text) override {
    messages.push_back({icon, text});
  }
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
  void Write(SettingsRoot root, const std::string& key, const std::string& name,
             const SettingValue& value) override {
    if (failing.count(name)) throw SettingsStoreError("disk full");
    MemorySettingsStore::Write(root, key, name, value);
  }
  std::set<std::string> failing;
};

// The per-user values the settings window owns, with the control that shows each.
const std::map<std::string, C> kSettingsValues = {
    {stored::shortcutdelcheck, C::shortcutdelcheck},
    {stored::shortcutkeycheck, C::shortcutkeycheck},
    {stored::shortcutname, C::shortcutname},
    {stored::aclcheck, C::aclcheck},
    {stored::acltime, C::acltime},
    {stored::acldelcheck, C::acldelcheck},
    {stored::redialcheck, C::redialcheck},
    {stored::redialtime, C::redialtime},
    {stored::taskmincheck, C::taskmincheck},
    {stored::stoplocalcheck, C::stoplocalcheck},
};

class SettingsControllerTest : public ::testing::Test {
 protected:
  SettingsControllerTest() {
    // Game routes are loaded: one adapter has their gateway as its own, the VPN link has the
    // client address.
    tables.adapters = {Adapter("eth0", 2, "192.168.1.100", "192.168.1.1"),
                       Adapter("gwlink", 3, "172.16.0.2", kGateway),
                       Adapter("vpnlink", 4, kClient, "")};
    gameRoutes[0] = {"1.2.3.0", "255.255.255.0", kGateway};
  }

  std::unique_ptr<SettingsController> Open() {
    auto controller = std::make_unique<SettingsController>(session, store, hotkey, &dns,
                                                           [this] { return client_ip; });
    controller->AttachView(&view);
    controller->FormShow();
    return controller;
  }

  // Empties the store between the cases of a table.
  void ResetStore() {
    for (const std::string& name : StoredNames())
      store.DeleteValue(SettingsRoot::CurrentUser, kUserSettingsKey, name);
    for (const char* adapter : {"gwlink", "vpnlink"})
      store.DeleteValue(SettingsRoot::LocalMachine, kTcpipInterfacesKey + std::string(adapter),
                        kNameServerValue);
    store.failing.clear();
    applier.calls.clear();
  }

  void StoreFlag(const char* name, bool value) {
    Store(name, SettingValue::Integer(value ? 1 : 0));
  }
  void StoreText(const char* name, const std::string& text) {
    Store(name, SettingValue::String(text));
  }
  void Store(const char* name, const SettingValue& value) {
    store.CreateKey(SettingsRoot::CurrentUser, kUserSettingsKey);
    store.Write(SettingsRoot::CurrentUser, kUserSettingsKey, name, value);
  }
  std::optional<SettingValue> Stored(const std::string& name) {
    return store.Read(SettingsRoot::CurrentUser, kUserSettingsKey, name);
  }
  std::vector<std::string> StoredNames() {
    return store.ValueNames(SettingsRoot::CurrentUser, kUserSettingsKey);
  }
  std::optional<std::string> NameServer(const std::string& adapter) {
    auto value =
        store.Read(SettingsRoot::LocalMachine, kTcpipInterfacesKey + adapter, kNameServerValue);
    if (!value) return std::nullopt;
    return value->text;
  }
  // Every preference of the session, to see which ones a step changed.
  std::map<std::string, std::string> Preferences() const {
    return {{"HotkeyOn", session.HotkeyOn},
            {"HotkeyName", session.HotkeyName},
            {"HotkeyCleanIe", session.HotkeyCleanIe},
            {"AutoIpChangeOn", session.AutoIpChangeOn},
            {"AutoIpChangeSeconds", session.AutoIpChangeSeconds},
            {"AutoIpChangeCleanIe", session.AutoIpChangeCleanIe},
            {"AutoRedialOn", session.AutoRedialOn},
            {"AutoRedialSeconds", session.AutoRedialSeconds},
            {"MinimizeOnConnect", session.MinimizeOnConnect},
            {"LocalLockOn", session.LocalLockOn}};
  }
  void MarkPreferences(const std::string& mark) {
    for (std::string* p :
         {&session.HotkeyOn, &session.HotkeyName, &session.HotkeyCleanIe, &session.AutoIpChangeOn,
          &session.AutoIpChangeSeconds, &session.AutoIpChangeCleanIe, &session.AutoRedialOn,
          &session.AutoRedialSeconds, &session.MinimizeOnConnect, &session.LocalLockOn})
      *p = mark;
  }

  Session session;
  FailingStore store;
  VirtualScheduler scheduler;
  SimHotkeys hotkeys{scheduler};
  IpChangeHotkey hotkey{session, &hotkeys};
  FixedNetTables tables;
  IpHelper helper{tables};
  GameRoutes gameRoutes = GameRoutes(kRouteListCapacity);
  RecordingDnsApplier applier;
  DnsControl dns{helper, gameRoutes, session, store, &applier};
  std::string client_ip = kClient;
  RecordingView view;
};

TEST_F(SettingsControllerTest, FreshStoreLoadsTheTableDefaults) {
  auto settings = Open();
  const auto& state = settings->State();
  for (const auto& [name, control] : kSettingsValues) {
    SCOPED_TRACE(name);
    const StoredValue* value = FindStoredValue(SettingsRoot::CurrentUser, name);
    ASSERT_NE(value, nullptr);
    if (value->kind == StoredKind::Flag)
      EXPECT_EQ(state.Checked(control), value->flag_when_missing);
    else
      EXPECT_EQ(state.Text(control), value->text_when_missing);
  }
  EXPECT_TRUE(state.Checked(C::taskmincheck));
  EXPECT_EQ(state.Text(C::dnsiptxt), "202.96.128.86,202.96.134.33");
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::KeepCurrent);
  EXPECT_EQ(Preferences(), (std::map<std::string, std::string>{{"HotkeyOn", "1"},
                                                               {"HotkeyName", ""},
                                                               {"HotkeyCleanIe", "1"},
                                                               {"AutoIpChangeOn", "1"},
                                                               {"AutoIpChangeSeconds", ""},
                                                               {"AutoIpChangeCleanIe", "1"},
                                                               {"AutoRedialOn", "1"},
                                                               {"AutoRedialSeconds", ""},
                                                               {"MinimizeOnConnect", "2"},
                                                               {"LocalLockOn", "1"}}));
  // Loading creates the key but stores nothing.
  EXPECT_TRUE(store.KeyExists(SettingsRoot::CurrentUser, kUserSettingsKey));
  EXPECT_TRUE(StoredNames().empty());
}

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

TEST_F(SettingsControllerTest, StoredTextsLoadOnlyWhileTheirFeatureIsOn) {
  struct Case {
    const char* flag;
    bool on;
    const char* text_name;
    const char* stored_text;
    C control;
    const char* shown;
    std::map<std::string, std::string> session;  // the preferences this block sets
  } cases[] = {
      {stored::shortcutkeycheck,
       true,
       stored::shortcutname,
       "F10",
       C::shortcutname,
       "F10",
       {{"HotkeyOn", "2"}, {"HotkeyName", "F10"}}},
      {stored::shortcutkeycheck,
       true,
       stored::shortcutname,
       "END",
       C::shortcutname,
       "END",
       {{"HotkeyOn", "2"}, {"HotkeyName", "END"}}},
      // A name outside the nine leaves no key chosen and nothing registered.
      {stored::shortcutkeycheck,
       true,
       stored::shortcutname,
       "F5",
       C::shortcutname,
       "",
       {{"HotkeyOn", "2"}, {"HotkeyName", ""}}},
      {stored::shortcutkeycheck,
       false,
       stored::shortcutname,
       "F10",
       C::shortcutname,
       "F6",
       {{"HotkeyOn", "1"}, {"HotkeyName", "-"}}},
      {stored::aclcheck,
       true,
       stored::acltime,
       "300",
       C::acltime,
       "300",
       {{"AutoIpChangeOn", "2"}, {"AutoIpChangeSeconds", "300"}}},
      {stored::aclcheck,
       false,
       stored::acltime,
       "300",
       C::acltime,
       "180",
       {{"AutoIpChangeOn", "1"}, {"AutoIpChangeSeconds", "-"}}},
      {stored::redialcheck,
       true,
       stored::redialtime,
       "45",
       C::redialtime,
       "45",
       {{"AutoRedialOn", "2"}, {"AutoRedialSeconds", "45"}}},
      {stored::redialcheck,
       false,
       stored::redialtime,
       "45",
       C::redialtime,
       "30",
       {{"AutoRedialOn", "1"}, {"AutoRedialSeconds", "-"}}},
      // A feature stored on without its text takes the design value.
      {stored::shortcutkeycheck,
       true,
       stored::shortcutname,
       nullptr,
       C::shortcutname,
       "F6",
       {{"HotkeyOn", "2"}, {"HotkeyName", "F6"}}},
      {stored::aclcheck,
       true,
       stored::acltime,
       nullptr,
       C::acltime,
       "180",
       {{"AutoIpChangeOn", "2"}, {"AutoIpChangeSeconds", "180"}}},
      {stored::redialcheck,
       true,
       stored::redialtime,
       nullptr,
       C::redialtime,
       "30",
       {{"AutoRedialOn", "2"}, {"AutoRedialSeconds", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + (c.on ? " on, " : " off, ") +
                 (c.stored_text ? c.stored_text : "missing"));
    ResetStore();
    StoreFlag(c.flag, c.on);
    if (c.stored_text) StoreText(c.text_name, c.stored_text);
    MarkPreferences("-");
    hotkeys.ClearLog();
    auto settings = Open();
    EXPECT_EQ(settings->State().Text(c.control), c.shown);
    auto preferences = Preferences();
    for (const auto& [name, value] : c.session) EXPECT_EQ(preferences[name], value) << name;
    if (c.control == C::shortcutname) {
      if (!c.on) {  // the hot key is given up
        ASSERT_EQ(hotkeys.Log().size(), 1u);
        EXPECT_EQ(hotkeys.Log()[0].rfind("unregister " + std::to_string(session.HotkeyId), 0), 0u);
      } else if (auto key = HotkeyByName(c.shown)) {
        EXPECT_EQ(hotkeys.KeyOf(session.HotkeyId), key);
      } else {
        EXPECT_TRUE(hotkeys.Log().empty());
      }
    }
  }
}

TEST_F(SettingsControllerTest, RegistryErrorEndsOnlyItsOwnBlock) {
  // Every feature on; one value of one block is stored with the wrong type.
  struct Case {
    const char* broken;
    std::set<std::string> untouched;  // preferences of the broken block
  } cases[] = {
      {stored::shortcutdelcheck, {"HotkeyOn", "HotkeyName", "HotkeyCleanIe"}},
      {stored::shortcutname, {"HotkeyOn", "HotkeyName", "HotkeyCleanIe"}},
      {stored::acltime, {"AutoIpChangeOn", "AutoIpChangeSeconds", "AutoIpChangeCleanIe"}},
      {stored::redialtime, {"AutoRedialOn", "AutoRedialSeconds"}},
      {stored::taskmincheck, {"MinimizeOnConnect", "LocalLockOn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    ResetStore();
    for (const char* flag :
         {stored::shortcutdelcheck, stored::shortcutkeycheck, stored::aclcheck, stored::acldelcheck,
          stored::redialcheck, stored::taskmincheck, stored::stoplocalcheck})
      StoreFlag(flag, true);
    StoreText(stored::shortcutname, "F9");
    StoreText(stored::acltime, "60");
    StoreText(stored::redialtime, "20");
    const bool broken_is_flag =
        FindStoredValue(SettingsRoot::CurrentUser, c.broken)->kind == StoredKind::Flag;
    Store(c.broken, broken_is_flag ? SettingValue::String("1") : SettingValue::Integer(1));
    MarkPreferences("-");

    Open();
    const std::map<std::string, std::string> loaded = {
        {"HotkeyOn", "2"},       {"HotkeyName", "F9"},          {"HotkeyCleanIe", "2"},
        {"AutoIpChangeOn", "2"}, {"AutoIpChangeSeconds", "60"}, {"AutoIpChangeCleanIe", "2"},
        {"AutoRedialOn", "2"},   {"AutoRedialSeconds", "20"},   {"MinimizeOnConnect", "2"},
        {"LocalLockOn", "2"}};
    for (const auto& [name, value] : Preferences())
      EXPECT_EQ(value, c.untouched.count(name) ? "-" : loaded.at(name)) << name;
  }
}

TEST_F(SettingsControllerTest, CaptionsFollowTheLanguageWhenShown) {
  struct Case {
    int lang;
    C control;
    const char* caption;
  } cases[] = {
      {kLangUnset, C::window, "高级设置"},
      {kLangSimplified, C::othergroup, "其它"},
      {kLangEnglish, C::window, "Advanced settings"},
      {kLangEnglish, C::shortcutdelcheck, "Auto clean  IE cache and Cookies when change ip"},
      {kLangEnglish, C::acltimelabel, "Interval:"},
      {kLangEnglish, C::redialtimeunit, "seconds"},
      {kLangEnglish, C::taskmincheck, "Minimized to the tray After successful"},
      {kLangEnglish, C::dnsradio3, "Set to DNSPodDNS(119.29.29.29,182.254.116.116)"},
      {kLangEnglish, C::dnsradio4, "Set to Ali DNS(223.5.5.5,223.6.6.6)"},
      {kLangEnglish, C::okButton, "OK"},
      {kLangSimplified, C::acltimelabel, "时间间隔为："},
      {kLangSimplified, C::dnsradio4, "设置为阿里DNS(223.5.5.5,223.6.6.6)"},
      // Traditional texts are converted at display time; two labels from a source with an
      // ASCII colon.
      {kLangTraditional, C::window, "高級設置"},
      {kLangTraditional, C::acltimelabel, "時間間隔為:"},
      {kLangTraditional, C::redialtimelabel, "重撥間隔時間:"},
      {kLangTraditional, C::dnsradio4, "設置為阿里DNS(223.5.5.5,223.6.6.6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lang) + " " + c.caption);
    session.LangMode = c.lang;
    EXPECT_EQ(Open()->State().Caption(c.control), c.caption);
  }
  // As designed, before the window is shown, the Ali choice carries a mistyped address.
  SettingsController unshown(session, store, hotkey);
  EXPECT_EQ(unshown.State().Caption(C::dnsradio4), "设置为阿里DNS(223.5.5.5,223.6,6,6)");
  EXPECT_EQ(unshown.State().Caption(C::othergroup), "其它设置");
}

TEST_F(SettingsControllerTest, IpChangeGroupsShowOnlyWhenTheServiceOffersThem) {
  for (const char* flag : {"2", "", "1", "3", "22"}) {
    SCOPED_TRACE(flag);
    session.IpChangeFlag = flag;
    auto settings = Open();
    const bool offered = std::string(flag) == "2";
    EXPECT_EQ(settings->State().Visible(C::aclgroup), offered);
    EXPECT_EQ(settings->State().Visible(C::hotkeygroup), offered);
    EXPECT_TRUE(settings->State().Visible(C::redialgroup));
    EXPECT_TRUE(settings->State().Visible(C::othergroup));
    EXPECT_TRUE(settings->State().Visible(C::dnsgroup));
  }
}

TEST_F(SettingsControllerTest, WhileConnectedOnlyTheDnsChoiceAndTheButtonsAreUsable) {
  const std::set<C> usable = {C::window,    C::dnsgroup,  C::dnsradio1, C::dnsradio2,
                              C::dnsradio3, C::dnsradio4, C::dnsradio5, C::dnsradio6,
                              C::dnsradio7, C::dnsiptxt,  C::okButton,  C::cancelButton};
  for (bool connected : {false, true}) {
    session.VpnConnected = connected;
    auto settings = Open();
    for (int i = 0; i < static_cast<int>(C::kCount); ++i) {
      const C control = static_cast<C>(i);
      EXPECT_EQ(settings->State().Enabled(control), !connected || usable.count(control))
          << "control " << i << (connected ? " connected" : " idle");
    }
  }
}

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
    session.LangMode = c.lang;
    session.IpChangeFlag = "2";
    auto settings = Open();
    const auto& state = settings->State();
    EXPECT_EQ(state.Visible(C::hotkeyunavailable), !c.available);
    EXPECT_EQ(state.Visible(C::shortcutkeycheck), c.available);
    EXPECT_EQ(state.Visible(C::shortcutname), c.available);
    if (!c.available) {
      EXPECT_EQ(state.Caption(C::hotkeyunavailable), c.caption);
      EXPECT_NE(
          settings->Hint(C::hotkeyunavailable).find(c.lang == kLangEnglish ? "Wayland" : "X显示"),
          std::string::npos);
    }
  }
  // The preference is still kept while the desktop has no hot keys.
  hotkeys.SetAvailable(false);
  auto settings = Open();
  settings->SetChecked(C::shortcutkeycheck, true);
  settings->SelectItem(C::shortcutname, 3);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::shortcutkeycheck), SettingValue::Integer(1));
  EXPECT_EQ(Stored(stored::shortcutname), SettingValue::String("F9"));
  EXPECT_EQ(session.HotkeyOn, "2");
}

TEST_F(SettingsControllerTest, ConfirmChecksTheIntervalsInOrder) {
  struct Case {
    bool acl_on;
    bool redial_on;
    const char* acltime;
    const char* redialtime;
    int lang;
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
    SCOPED_TRACE(std::string(c.acltime) + " / " + c.redialtime + " lang " + std::to_string(c.lang));
    ResetStore();
    view = RecordingView();
    session.LangMode = c.lang;
    auto settings = Open();
    settings->SetChecked(C::aclcheck, c.acl_on);
    settings->SetChecked(C::redialcheck, c.redial_on);
    settings->SetText(C::acltime, c.acltime);
    settings->SetText(C::redialtime, c.redialtime);
    settings->ApplySettings();
    if (c.warning) {
      EXPECT_EQ(view.messages, (std::vector<Message>{{MessageIcon::Warning, c.warning}}));
      EXPECT_EQ(view.closes, 0);
      EXPECT_TRUE(StoredNames().empty());
      // The window keeps the user's entries.
      EXPECT_EQ(settings->State().Text(C::acltime), c.acltime);
    } else {
      EXPECT_TRUE(view.messages.empty());
      EXPECT_EQ(view.closes, 1);
      EXPECT_EQ(Stored(stored::acltime), SettingValue::String(c.acltime));
      EXPECT_EQ(Stored(stored::redialtime), SettingValue::String(c.redialtime));
    }
  }
}

TEST_F(SettingsControllerTest, DnsChoiceIsAppliedBeforeValidationAndEvenWhenItFails) {
  struct Case {
    C choice;
    const char* custom;
    std::optional<std::string> written;  // NameServer of both adapters
  } cases[] = {
      {C::dnsradio1, "", std::nullopt},
      {C::dnsradio3, "", "8.8.8.8,8.8.4.4"},
      {C::dnsradio4, "", "223.5.5.5,223.6.6.6"},
      {C::dnsradio5, "", "208.67.222.222,208.67.220.220"},
      {C::dnsradio6, "", "114.114.114.119,114.114.115.119"},
      {C::dnsradio7, " 1.1.1.1, 9.9.9.9 ,8.8.8.8", " 1.1.1.1, 9.9.9.9 ,8.8.8.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    ResetStore();
    view = RecordingView();
    session.LangMode = kLangEnglish;
    auto settings = Open();
    settings->SetChecked(c.choice, true);
    settings->SetText(C::dnsiptxt, c.custom);
    settings->SetChecked(C::aclcheck, true);
    settings->SetChecked(C::redialcheck, true);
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
    EXPECT_EQ(view.messages.back().icon, MessageIcon::Warning);
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(StoredNames().empty());
  }
}

TEST_F(SettingsControllerTest, DnsChoicesAreExclusiveAndTheClientAddressComesFromTheLink) {
  auto settings = Open();
  settings->SetChecked(C::dnsradio5, true);
  settings->SetChecked(C::dnsradio5, false);  // a choice is not unchecked by itself
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::OpenDns);
  settings->SetChecked(C::dnsradio4, true);
  EXPECT_EQ(settings->SelectedDnsChoice(), DnsChoice::Ali);
  EXPECT_FALSE(settings->State().Checked(C::dnsradio5));
  EXPECT_FALSE(settings->State().Checked(C::dnsradio1));

  client_ip.clear();  // no link up: only the gateway's adapter is written
  settings->ApplySettings();
  EXPECT_EQ(NameServer("gwlink"), "223.5.5.5,223.6.6.6");
  EXPECT_EQ(NameServer("vpnlink"), std::nullopt);
  EXPECT_EQ(view.closes, 1);
}

TEST_F(SettingsControllerTest, EmptyCustomDnsEndsTheConfirmBeforeAnythingElse) {
  session.LangMode = kLangSimplified;
  auto settings = Open();
  settings->SetChecked(C::dnsradio7, true);
  settings->SetText(C::dnsiptxt, "");
  settings->SetChecked(C::aclcheck, true);
  settings->SetChecked(C::redialcheck, true);  // would fail validation, which never runs
  settings->ApplySettings();
  EXPECT_EQ(view.messages, (std::vector<Message>{{MessageIcon::Warning, "DNS IP不能为空"}}));
  EXPECT_EQ(view.closes, 0);
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_TRUE(applier.calls.empty());
  EXPECT_EQ(session.DnsChangedFlag, "");
}

TEST_F(SettingsControllerTest, ConfirmStoresEveryValueWithItsKindAndSetsTheSession) {
  auto settings = Open();
  settings->SetChecked(C::shortcutkeycheck, true);
  settings->SelectItem(C::shortcutname, 3);  // F9
  settings->SetChecked(C::shortcutdelcheck, true);
  settings->SetChecked(C::aclcheck, true);
  settings->SetText(C::acltime, "60");
  settings->SetChecked(C::acldelcheck, true);
  settings->SetText(C::redialtime, "20");
  settings->SetChecked(C::stoplocalcheck, true);
  settings->SetChecked(C::taskmincheck, false);
  settings->ApplySettings();
  EXPECT_EQ(view.closes, 1);

  const std::map<std::string, SettingValue> expected = {
      {stored::shortcutdelcheck, SettingValue::Integer(1)},
      {stored::shortcutkeycheck, SettingValue::Integer(1)},
      {stored::shortcutname, SettingValue::String("F9")},
      {stored::aclcheck, SettingValue::Integer(1)},
      {stored::acltime, SettingValue::String("60")},
      {stored::acldelcheck, SettingValue::Integer(1)},
      {stored::redialcheck, SettingValue::Integer(0)},
      {stored::redialtime, SettingValue::String("20")},
      {stored::taskmincheck, SettingValue::Integer(0)},
      {stored::stoplocalcheck, SettingValue::Integer(1)},
  };
  EXPECT_EQ(StoredNames().size(), expected.size());
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Stored(name), value);
    const StoredKind kind = FindStoredValue(SettingsRoot::CurrentUser, name)->kind;
    EXPECT_EQ(value.kind,
              kind == StoredKind::Flag ? SettingValue::Kind::Integer : SettingValue::Kind::String);
  }
  EXPECT_EQ(Preferences(), (std::map<std::string, std::string>{{"HotkeyOn", "2"},
                                                               {"HotkeyName", "F9"},
                                                               {"HotkeyCleanIe", "2"},
                                                               {"AutoIpChangeOn", "2"},
                                                               {"AutoIpChangeSeconds", "60"},
                                                               {"AutoIpChangeCleanIe", "2"},
                                                               {"AutoRedialOn", "1"},
                                                               {"AutoRedialSeconds", ""},
                                                               {"MinimizeOnConnect", "1"},
                                                               {"LocalLockOn", "2"}}));
  EXPECT_EQ(hotkeys.KeyOf(session.HotkeyId), VirtualKey::F9);

  // The next window shows what was stored.
  auto reopened = Open();
  for (const auto& [name, control] : kSettingsValues) {
    SCOPED_TRACE(name);
    const SettingValue& value = expected.at(name);
    if (value.kind == SettingValue::Kind::Integer) {
      EXPECT_EQ(reopened->State().Checked(control), value.number != 0);
    } else if (name != stored::redialtime) {  // not read while redial is off
      EXPECT_EQ(reopened->State().Text(control), value.text);
    }
  }
}

TEST_F(SettingsControllerTest, HotKeyDisabledInTheStoreShowsF6AndStoresIt) {
  StoreFlag(stored::shortcutkeycheck, false);
  StoreText(stored::shortcutname, "F11");
  auto settings = Open();
  EXPECT_EQ(settings->State().Text(C::shortcutname), "F6");
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::shortcutname), SettingValue::String("F6"));
}

TEST_F(SettingsControllerTest, AStoredKeyNameOutsideTheListIsStoredBackAsItWas) {
  StoreFlag(stored::shortcutkeycheck, true);
  StoreText(stored::shortcutname, "F5");
  auto settings = Open();
  EXPECT_EQ(settings->State().ItemIndex(C::shortcutname), -1);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::shortcutname), SettingValue::String("F5"));
  EXPECT_TRUE(settings->StoreError().empty());
  // Until the user picks a key of the list.
  settings = Open();
  settings->SelectItem(C::shortcutname, 1);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::shortcutname), SettingValue::String("F7"));
}

// Both automatic features stored on, with a redial interval too short: the window refuses every
// confirm, but a change of one preference is checked for what it concerns, so the command line
// can mend the file one value at a time.
TEST_F(SettingsControllerTest, OneChangeIsCheckedForWhatItConcerns) {
  struct Case {
    C control;
    std::string value;    // "on"/"off" for a switch
    const char* warning;  // nullptr: stored and closed
  };
  const Case cases[] = {
      {C::redialtime, "60", nullptr},
      {C::redialcheck, "off", nullptr},
      {C::aclcheck, "off", nullptr},
      {C::taskmincheck, "off", nullptr},
      {C::shortcutkeycheck, "on", nullptr},
      {C::redialtime, "5", "auto redial Interval Time cannot be less than 15 seconds"},
      {C::redialcheck, "on", "Auto redial and Auto Change IP cannot simultaneously enabled"},
      {C::acltime, "20", "Interval Time cannot be less than 30 seconds"},
  };
  session.LangMode = kLangEnglish;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.control)) + "=" + c.value);
    ResetStore();
    StoreFlag(stored::aclcheck, true);
    StoreText(stored::acltime, "180");
    StoreFlag(stored::redialcheck, true);
    StoreText(stored::redialtime, "5");
    view = RecordingView();
    auto settings = Open();
    if (c.value == "on" || c.value == "off")
      settings->SetChecked(c.control, c.value == "on");
    else
      settings->SetText(c.control, c.value);
    settings->ConfirmChange(c.control);
    if (!c.warning) {
      EXPECT_EQ(view.closes, 1);
      EXPECT_TRUE(view.messages.empty());
      if (c.control == C::redialtime) {
        EXPECT_EQ(Stored(stored::redialtime), SettingValue::String(c.value));
      }
    } else {
      EXPECT_EQ(view.closes, 0);
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_EQ(view.messages[0].text, c.warning);
      EXPECT_EQ(Stored(stored::redialtime), SettingValue::String("5"));  // nothing stored
    }
  }
  // The window itself keeps checking everything.
  ResetStore();
  StoreFlag(stored::aclcheck, true);
  StoreFlag(stored::redialcheck, true);
  view = RecordingView();
  auto settings = Open();
  settings->SetText(C::redialtime, "60");
  settings->ApplySettings();
  EXPECT_EQ(view.closes, 0);
}

TEST_F(SettingsControllerTest, MissingTaskmincheckLoadsCheckedAndIsStoredOnConfirm) {
  StoreFlag(stored::stoplocalcheck, true);
  auto settings = Open();
  EXPECT_TRUE(settings->State().Checked(C::taskmincheck));
  EXPECT_EQ(Stored(stored::taskmincheck), std::nullopt);
  settings->ApplySettings();
  EXPECT_EQ(Stored(stored::taskmincheck), SettingValue::Integer(1));

  StoreFlag(stored::taskmincheck, false);  // a stored "off" is kept
  EXPECT_FALSE(Open()->State().Checked(C::taskmincheck));
}

TEST_F(SettingsControllerTest, SaveErrorEndsOnlyItsOwnBlockAndTheWindowStillCloses) {
  struct Case {
    const char* failing;
    std::set<std::string> untouched;  // preferences set after the failed write in its block
    std::set<std::string> saved;      // values of the other blocks, stored anyway
  } cases[] = {
      {stored::shortcutname, {"HotkeyOn", "HotkeyName"}, {stored::acltime, stored::redialtime}},
      {stored::acltime,
       {"AutoIpChangeOn", "AutoIpChangeSeconds"},
       {stored::shortcutname, stored::redialtime}},
      {stored::taskmincheck,
       {"AutoIpChangeOn", "AutoIpChangeSeconds"},
       {stored::shortcutname, stored::redialtime}},
      {stored::redialcheck,
       {"AutoRedialOn", "AutoRedialSeconds"},
       {stored::shortcutname, stored::acltime}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    ResetStore();
    view = RecordingView();
    MarkPreferences("-");
    auto settings = Open();
    MarkPreferences("-");  // forget what the load set
    hotkeys.ClearLog();
    settings->SetChecked(C::shortcutkeycheck, true);
    settings->SelectItem(C::shortcutname, 8);  // END
    settings->SetChecked(C::aclcheck, true);
    settings->SetText(C::acltime, "90");
    settings->SetText(C::redialtime, "25");
    store.failing = {c.failing};
    settings->ApplySettings();

    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(view.messages.empty());
    const std::map<std::string, std::string> confirmed = {
        {"HotkeyOn", "2"},       {"HotkeyName", "END"},         {"HotkeyCleanIe", "1"},
        {"AutoIpChangeOn", "2"}, {"AutoIpChangeSeconds", "90"}, {"AutoIpChangeCleanIe", "1"},
        {"AutoRedialOn", "1"},   {"AutoRedialSeconds", "-"},    {"MinimizeOnConnect", "2"},
        {"LocalLockOn", "1"}};
    for (const auto& [name, value] : Preferences())
      EXPECT_EQ(value, c.untouched.count(name) ? "-" : confirmed.at(name)) << name;
    for (const std::string& name : c.saved) EXPECT_TRUE(Stored(name).has_value()) << name;
    // The hot key is taken only when its block got through.
    EXPECT_EQ(hotkeys.Log().empty(), c.untouched.count("HotkeyOn") > 0);
    // Whoever confirmed can tell the user why not everything was stored.
    EXPECT_NE(settings->StoreError().find("disk full"), std::string::npos)
        << settings->StoreError();
  }
}

TEST_F(SettingsControllerTest, CancelStoresNothing) {
  auto settings = Open();
  settings->SetChecked(C::dnsradio4, true);
  settings->SetChecked(C::aclcheck, true);
  settings->DiscardSettings();
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(StoredNames().empty());
  EXPECT_TRUE(applier.calls.empty());
  EXPECT_EQ(session.AutoIpChangeOn, "1");
}

TEST_F(SettingsControllerTest, StartupLoadFillsTheSessionAndTakesTheHotKey) {
  StoreFlag(stored::shortcutkeycheck, true);
  StoreText(stored::shortcutname, "F12");
  StoreFlag(stored::redialcheck, true);
  StoreText(stored::redialtime, "15");
  StoreFlag(stored::taskmincheck, false);
  LoadPreferencesAtStartup(session, store, hotkey);
  EXPECT_EQ(session.HotkeyOn, "2");
  EXPECT_EQ(session.HotkeyName, "F12");
  EXPECT_EQ(session.AutoRedialOn, "2");
  EXPECT_EQ(session.AutoRedialSeconds, "15");
  EXPECT_EQ(session.AutoIpChangeOn, "1");
  EXPECT_EQ(session.MinimizeOnConnect, "1");
  EXPECT_EQ(hotkeys.KeyOf(session.HotkeyId), VirtualKey::F12);
  EXPECT_EQ(view.closes, 0);
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SettingsControllerTest, HintsAndPlaceholder) {
  auto settings = Open();
  const std::string lock_hint = settings->Hint(C::stoplocalcheck);
  EXPECT_EQ(lock_hint.rfind("说明：\n\n1、当断开或无连接状态时", 0), 0u);
  EXPECT_NE(lock_hint.find("\n\n3、软件关闭后会自动恢复本地IP网络"), std::string::npos);
  session.LangMode = kLangEnglish;  // shown unchanged in every language
  EXPECT_EQ(settings->Hint(C::stoplocalcheck), lock_hint);
  EXPECT_EQ(settings->Hint(C::dnsradio6),
            "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全");
  EXPECT_EQ(settings->Hint(C::dnsiptxt), "输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开");
  EXPECT_EQ(SettingsController::Placeholder(C::redialtime), "30");
}

}  // namespace
}  // namespace tarvo
