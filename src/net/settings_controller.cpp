/*
 * Holds the advanced-settings window's control state in state_, loads stored preferences into it
 * and into session_.preferences, and on confirm applies the DNS choice, checks the interval texts
 * and writes the values back through a Registry. The constructor sets the design captions and
 * defaults and then loads, so stored values override defaults. OnShow swaps in captions for the
 * current language and hides or disables groups. Input calls change state_ only, while
 * ApplySettings and ConfirmChange run the DNS step, the checks and StoreAndClose in that order,
 * and any step that returns false ends the confirm. Each load or save group runs in its own
 * RunBlock, so a failing value skips only that group.
 */
#include "net/settings_controller.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <utility>

#include "platform/registry.h"
#include "protocol/texts.h"
#include "session/stored_values.h"

namespace tarvo {

namespace {

using C = SettingsControl;

// These names fill the hotkey list in this order, so a name's position is its item index (F6 is 0,
// END is 8).
constexpr std::array kHotkeyNames = {"F6", "F7", "F8", "F9", "F10", "F11", "F12", "HOME", "END"};

// SelectedDnsChoice turns a radio's position into a DnsChoice as index + 1, so this order must
// match DnsChoice's values. Example: dnsAliRadio at index 3 gives the choice valued 4.
constexpr std::array kDnsRadios = {C::dnsKeepRadio,  C::dnsLocalDefaultRadio, C::dnsPodRadio,
                                   C::dnsAliRadio,   C::dnsOpenDnsRadio,      C::dnsSafeRadio,
                                   C::dnsCustomRadio};

// The controls of each group that the window disables while a line is connected.
constexpr std::array kHotkeyControls = {C::hotkeyGroup, C::hotkeyCheck, C::hotkeyChoice,
                                        C::hotkeyClearBrowserCheck, C::hotkeyUnavailableLabel};
// LockWhileConnected disables each control listed in these four groups; a control missing from
// them stays usable while connected.
constexpr std::array kAutoIpChangeControls = {
    C::autoIpChangeGroup,    C::autoIpChangeCheck,        C::autoIpChangeIntervalLabel,
    C::autoIpChangeInterval, C::autoIpChangeIntervalUnit, C::autoIpChangeClearBrowserCheck};
constexpr std::array kRedialControls = {C::redialGroup, C::redialCheck, C::redialIntervalLabel,
                                        C::redialInterval, C::redialIntervalUnit};
constexpr std::array kOtherControls = {C::otherGroup, C::networkLockCheck,
                                       C::minimizeOnConnectCheck};

// One control's caption in each language; SetCaptions picks between them by session_.language.
struct Caption {
  SettingsControl control;
  std::string_view english;
  std::string_view chinese;
  // Where the traditional text is converted from something other than the simplified one.
  std::string_view traditional_source = {};
};

constexpr char kCleanIeChinese[] = "换IP时自动清理IE缓存和Cookies";
constexpr char kCleanIeEnglish[] = "Auto clean  IE cache and Cookies when change ip";

// The captions as the window is designed, before a language is applied. The Ali choice is
// designed with a mistyped address that OnShow corrects.
constexpr std::pair<SettingsControl, std::string_view> kDesignCaptions[] = {
    {C::window, "高级设置"},
    {C::hotkeyGroup, "手工换IP热键设置"},
    {C::hotkeyCheck, "启用手工换IP热键"},
    {C::hotkeyClearBrowserCheck, kCleanIeChinese},
    {C::autoIpChangeGroup, "自动换IP"},
    {C::autoIpChangeCheck, "启用自动换IP"},
    {C::autoIpChangeIntervalLabel, "时间间隔为："},
    {C::autoIpChangeIntervalUnit, "秒"},
    {C::autoIpChangeClearBrowserCheck, kCleanIeChinese},
    {C::redialGroup, "自动断线设定"},
    {C::redialCheck, "启用断线自动重拨"},
    {C::redialIntervalLabel, "重拨间隔时间："},
    {C::redialIntervalUnit, "秒"},
    {C::otherGroup, "其它设置"},
    {C::networkLockCheck, "断线状态时自动禁止本地IP网络"},
    {C::minimizeOnConnectCheck, "连接成功后最小化到任务栏"},
    {C::dnsGroup, "DNS设置"},
    {C::dnsKeepRadio, "保持当前DNS设置"},
    {C::dnsLocalDefaultRadio, "恢复默认本地DNS设置"},
    {C::dnsPodRadio, "设置为DNSPodDNS(119.29.29.29,182.254.116.116)"},
    {C::dnsAliRadio, "设置为阿里DNS(223.5.5.5,223.6,6,6)"},
    {C::dnsOpenDnsRadio, "设置为OpenDNS(208.67.222.222,208.67.220.220)"},
    {C::dnsSafeRadio, "设置为安全DNS(114.114.114.119,114.114.115.119)"},
    {C::dnsCustomRadio, "手工设置为:"},
    {C::okButton, "确认"},
    {C::cancelButton, "取消"},
};

// The captions set each time the window is shown.
constexpr std::array kShownCaptions = {
    Caption{C::window, "Advanced settings", "高级设置"},
    Caption{C::autoIpChangeGroup, "Auto Change IP setting", "自动换IP"},
    Caption{C::autoIpChangeCheck, "Enable Auto Change IP", "启用自动换IP"},
    Caption{C::autoIpChangeIntervalLabel, "Interval:", "时间间隔为：", "时间间隔为:"},
    Caption{C::autoIpChangeIntervalUnit, "seconds", "秒"},
    Caption{C::redialIntervalUnit, "seconds", "秒"},
    Caption{C::autoIpChangeClearBrowserCheck, kCleanIeEnglish, kCleanIeChinese},
    Caption{C::hotkeyClearBrowserCheck, kCleanIeEnglish, kCleanIeChinese},
    Caption{C::hotkeyGroup, "Change Line Hotkey setting", "手工换IP热键设置"},
    Caption{C::hotkeyCheck, "Enable Hotkey", "启用手工换IP热键"},
    Caption{C::okButton, "OK", "确认"},
    Caption{C::cancelButton, "Cancel", "取消"},
    Caption{C::redialGroup, "Auto Redial", "自动断线设定"},
    Caption{C::redialCheck, "Enable auto redial", "启用断线自动重拨"},
    Caption{C::redialIntervalLabel, "redial interval:", "重拨间隔时间：", "重拨间隔时间:"},
    Caption{C::networkLockCheck, "Automatically disable local networks when disconnected",
            "断线状态时自动禁止本地IP网络"},
    Caption{C::otherGroup, "Other", "其它"},
    Caption{C::minimizeOnConnectCheck, "Minimized to the tray After successful",
            "连接成功后最小化到任务栏"},
    Caption{C::dnsGroup, "DNS Settings", "DNS设置"},
    Caption{C::dnsKeepRadio, "Maintain the current DNS settings", "保持当前DNS设置"},
    Caption{C::dnsLocalDefaultRadio, "Recover the local default DNS settings",
            "恢复默认本地DNS设置"},
    Caption{C::dnsPodRadio, "Set to DNSPodDNS(119.29.29.29,182.254.116.116)",
            "设置为DNSPodDNS(119.29.29.29,182.254.116.116)"},
    Caption{C::dnsAliRadio, "Set to Ali DNS(223.5.5.5,223.6.6.6)",
            "设置为阿里DNS(223.5.5.5,223.6.6.6)"},
    Caption{C::dnsOpenDnsRadio, "Set to OpenDNS(208.67.222.222,208.67.220.220)",
            "设置为OpenDNS(208.67.222.222,208.67.220.220)"},
    Caption{C::dnsSafeRadio, "Set to security DNS(114.114.114.119,114.114.115.119)",
            "设置为安全DNS(114.114.114.119,114.114.115.119)"},
    Caption{C::dnsCustomRadio, "Custom setting:", "手工设置为:"},
    Caption{C::hotkeyUnavailableLabel, "Hot key unavailable: no X display",
            "热键不可用：没有X显示"},
};

// Hint returns this text for the network lock check box, in Chinese whatever the language.
constexpr char kLockHint[] =
    "说明：\n\n"
    "1、当断开或无连接状态时，本机IP不能访问外网，仅能连接列表中的线路，当连接线路成功后才能访问外"
    "网。\n\n"
    "2、注意：当你在远程电脑或VPS上使用时，启用此功能可能会导致你无法远程连接你的电脑或VPS。\n\n"
    "3、软件关闭后会自动恢复本地IP网络";
constexpr char kSecureDnsHint[] =
    "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全";
constexpr char kCustomDnsHint[] = "输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开";
constexpr char kHotkeyUnavailableHintEnglish[] =
    "Global hot keys need an X display. This session has none (a Wayland session without X, or "
    "no desktop), so the IP-change hot key cannot work here. The setting is kept for sessions "
    "that have one.";
constexpr char kHotkeyUnavailableHintChinese[] =
    "全局热键需要X显示。当前会话没有X显示（没有X的Wayland会话，或没有桌面），"
    "因此换IP热键在这里无法使用。此设置会保留，供有X显示的会话使用。";

// A stored preference, or what the table of stored values gives when it is missing.
bool ReadFlag(Registry& registry, const char* name) {
  // A missing value takes the stored-value table's default for its name, so every name passed here
  // must be one the table lists.
  if (!registry.ValueExists(name))
    return FindStoredValue(SettingsRoot::CurrentUser, name)->flag_when_missing;
  registry.SelectValue(name);
  return registry.ReadBool();
}

std::string ReadText(Registry& registry, const char* name) {
  if (!registry.ValueExists(name))
    return std::string(FindStoredValue(SettingsRoot::CurrentUser, name)->text_when_missing);
  registry.SelectValue(name);
  return registry.ReadStr();
}

void WriteFlag(Registry& registry, const char* name, bool value) {
  registry.SelectValue(name);
  registry.WriteBool(value);
}

void WriteText(Registry& registry, const char* name, const std::string& text) {
  registry.SelectValue(name);
  registry.WriteStr(text);
}

}  // namespace

// Order matters: the design defaults are set first and LoadStoredPreferences runs last, so a
// stored value replaces a default, while an interval whose feature is off keeps its design text.
SettingsController::SettingsController(Session& session, SettingsStore& store,
                                       HotkeyBinding& hotkey, DnsControl* dns,
                                       ClientAddress vpn_client_ip)
    : session_(session),
      store_(store),
      hotkey_(hotkey),
      dns_(dns),
      vpn_client_ip_(std::move(vpn_client_ip)) {
  // These are overwritten by SetCaptions each time the window is shown.
  for (const auto& [control, caption] : kDesignCaptions)
    state_.SetCaption(control, std::string(caption));
  state_.SetVisible(C::hotkeyUnavailableLabel, false);
  state_.SetItems(C::hotkeyChoice, {kHotkeyNames.begin(), kHotkeyNames.end()});
  SelectHotkeyName(kDesignHotkeyName);
  state_.SetText(C::autoIpChangeInterval, kDesignAutoIpChangeSeconds);
  state_.SetText(C::redialInterval, kDesignAutoRedialSeconds);
  state_.SetText(C::dnsCustomServersEdit, kDesignCustomDns);
  state_.SetChecked(C::dnsKeepRadio, true);
  LoadStoredPreferences();
}

// Each call opens a fresh Registry on the user settings key. A throw ends that block only and the
// next block still runs. The message is recorded only while storing_ is set, so errors during
// loading are silent, and a later failing block replaces an earlier message.
template <typename Block>
void SettingsController::RunBlock(Block&& block) {
  try {
    Registry registry(store_);
    registry.SetRoot(SettingsRoot::CurrentUser);
    registry.OpenKey(kUserSettingsKey, true);
    block(registry);
  } catch (const std::exception& e) {
    // An unreadable or unwritable value ends this block only. What a confirm could not store is
    // kept for the one who confirmed.
    if (storing_)
      storeError_ =
          PickText(session_.language, "Settings not stored: ", "设置未能保存：") + e.what();
  }
}

// ---- Loading ----------------------------------------------------------------------------------

void SettingsController::LoadStoredPreferences() {
  RunBlock([this](Registry& r) { LoadHotkey(r); });
  RunBlock([this](Registry& r) { LoadAutoIpChange(r); });
  RunBlock([this](Registry& r) { LoadRedial(r); });
  RunBlock([this](Registry& r) { LoadLockAndMinimize(r); });
}

void SettingsController::LoadHotkey(Registry& registry) {
  state_.SetChecked(C::hotkeyClearBrowserCheck,
                    ReadFlag(registry, stored::hotkeyClearBrowserCheck));
  state_.SetChecked(C::hotkeyCheck, ReadFlag(registry, stored::hotkeyCheck));
  // The stored key name is read only when the hot key is enabled; otherwise the design name stays
  // selected.
  if (state_.Checked(C::hotkeyCheck)) SelectHotkeyName(ReadText(registry, stored::hotkeyChoice));
  // Takes or gives up the global hot key to match the loaded check box.
  ApplyHotkeyChoice();
  session_.preferences.hotkeyClearsBrowser = state_.Checked(C::hotkeyClearBrowserCheck);
}

void SettingsController::LoadAutoIpChange(Registry& registry) {
  state_.SetChecked(C::autoIpChangeClearBrowserCheck,
                    ReadFlag(registry, stored::autoIpChangeClearBrowserCheck));
  state_.SetChecked(C::autoIpChangeCheck, ReadFlag(registry, stored::autoIpChangeCheck));
  if (state_.Checked(C::autoIpChangeCheck))
    state_.SetText(C::autoIpChangeInterval, ReadText(registry, stored::autoIpChangeInterval));
  session_.preferences.autoIpChangeOn = state_.Checked(C::autoIpChangeCheck);
  // Example: a stored interval text that is not a whole number gives an absent value here, as
  // ExactIntervalSeconds reports it to the validators, while the check box stays on.
  if (state_.Checked(C::autoIpChangeCheck))
    session_.preferences.autoIpChangeSeconds =
        ExactIntervalSeconds(state_.Text(C::autoIpChangeInterval));
  session_.preferences.autoIpChangeClearsBrowser = state_.Checked(C::autoIpChangeClearBrowserCheck);
}

void SettingsController::LoadRedial(Registry& registry) {
  state_.SetChecked(C::redialCheck, ReadFlag(registry, stored::redialCheck));
  if (state_.Checked(C::redialCheck))
    state_.SetText(C::redialInterval, ReadText(registry, stored::redialInterval));
  session_.preferences.autoRedialOn = state_.Checked(C::redialCheck);
  if (state_.Checked(C::redialCheck))
    session_.preferences.autoRedialSeconds = ExactIntervalSeconds(state_.Text(C::redialInterval));
}

void SettingsController::LoadLockAndMinimize(Registry& registry) {
  state_.SetChecked(C::networkLockCheck, ReadFlag(registry, stored::networkLockCheck));
  state_.SetChecked(C::minimizeOnConnectCheck, ReadFlag(registry, stored::minimizeOnConnectCheck));
  session_.preferences.minimizeOnConnect = state_.Checked(C::minimizeOnConnectCheck);
  // The lock check box becomes the two-state NetworkLock value held in session_.preferences.
  session_.preferences.networkLock =
      state_.Checked(C::networkLockCheck) ? NetworkLock::On : NetworkLock::Off;
}

// HotkeyOn and HotkeyName from the window, and the hot key taken or given up to match.
void SettingsController::ApplyHotkeyChoice() {
  // When HotkeyByName does not know the name, hotkeyOn is still set true but no key is taken.
  if (state_.Checked(C::hotkeyCheck)) {
    session_.preferences.hotkeyOn = true;
    session_.preferences.hotkeyName = state_.Text(C::hotkeyChoice);
    if (auto key = HotkeyByName(session_.preferences.hotkeyName)) hotkey_.ApplyHotKey(*key);
  } else {
    session_.preferences.hotkeyOn = false;
    hotkey_.ReleaseHotkey();
  }
}

// ---- Showing ----------------------------------------------------------------------------------

void SettingsController::OnShow() {
  SetCaptions();
  ShowIpChangeGroups();
  ShowHotkeyAvailability();
  // Groups are only disabled here; nothing in OnShow enables them again.
  if (session_.link.connected) LockWhileConnected();
}

void SettingsController::SetCaptions() {
  const int lang = session_.language;
  for (const Caption& c : kShownCaptions) {
    // Example: in traditional mode the interval label is based on "时间间隔为:" with an ASCII colon
    // instead of the simplified caption.
    const std::string_view chinese = lang == kLangTraditional && !c.traditional_source.empty()
                                         ? c.traditional_source
                                         : c.chinese;
    state_.SetCaption(c.control, PickText(lang, c.english, chinese));
  }
}

void SettingsController::ShowIpChangeGroups() {
  const bool offered = session_.service.ipChangeOffered;
  state_.SetVisible(C::autoIpChangeGroup, offered);
  state_.SetVisible(C::hotkeyGroup, offered);
}

void SettingsController::ShowHotkeyAvailability() {
  // Without an available binding, the check box and key list are hidden and the label explaining
  // why is shown in their place.
  const bool available = hotkey_.Available();
  state_.SetVisible(C::hotkeyCheck, available);
  state_.SetVisible(C::hotkeyChoice, available);
  state_.SetVisible(C::hotkeyUnavailableLabel, !available);
}

void SettingsController::LockWhileConnected() {
  for (auto group : {std::span<const C>(kHotkeyControls), std::span<const C>(kAutoIpChangeControls),
                     std::span<const C>(kRedialControls), std::span<const C>(kOtherControls)})
    for (C control : group) state_.SetEnabled(control, false);
}

// The network lock, safe DNS and custom DNS hints are given in Chinese only; the hotkey hint
// follows the language.
std::string SettingsController::Hint(SettingsControl control) const {
  switch (control) {
    case C::networkLockCheck:
      return kLockHint;
    case C::dnsSafeRadio:
      return kSecureDnsHint;
    case C::dnsCustomServersEdit:
      return kCustomDnsHint;
    case C::hotkeyUnavailableLabel:
      return PickText(session_.language, kHotkeyUnavailableHintEnglish,
                      kHotkeyUnavailableHintChinese);
    default:
      return {};
  }
}

std::string SettingsController::MessageTitle() const {
  return ApplicationTitle(session_.language);
}

// Only the redial interval has a placeholder, its design value; every other control gets empty
// text.
std::string SettingsController::Placeholder(SettingsControl control) {
  return control == C::redialInterval ? kDesignAutoRedialSeconds : "";
}

// ---- Input ------------------------------------------------------------------------------------

void SettingsController::SetChecked(SettingsControl control, bool checked) {
  // The DNS radios act as one group: checking one clears the rest, and a request to uncheck a
  // radio is ignored so one stays chosen. Example: checking dnsPodRadio unchecks dnsKeepRadio and
  // the other five.
  const bool radio = std::find(kDnsRadios.begin(), kDnsRadios.end(), control) != kDnsRadios.end();
  if (!radio) {
    state_.SetChecked(control, checked);
    return;
  }
  if (!checked) return;
  for (C other : kDnsRadios) state_.SetChecked(other, other == control);
}

void SettingsController::SetText(SettingsControl control, std::string text) {
  state_.SetText(control, std::move(text));
}

void SettingsController::SelectItem(SettingsControl control, int index) {
  state_.SetItemIndex(control, index);
}

// When no radio is checked, the result is KeepCurrent.
DnsChoice SettingsController::SelectedDnsChoice() const {
  for (std::size_t i = 0; i < kDnsRadios.size(); ++i)
    if (state_.Checked(kDnsRadios[i])) return static_cast<DnsChoice>(i + 1);
  return DnsChoice::KeepCurrent;
}

// ---- Confirming -------------------------------------------------------------------------------

void SettingsController::ApplySettings() {
  storeError_.clear();
  // The DNS choice takes effect before the interval checks, so it stays applied even when a later
  // check ends the confirm.
  if (!ApplyDnsStep()) return;
  if (!ValidateIntervals()) return;
  StoreAndClose();
}

// One preference changed from the command line: only the checks that concern it run, so that
// a stored value gone wrong elsewhere (a bad interval of a feature that is off, both automatic
// features on) can be mended one `settings set` at a time.
void SettingsController::ConfirmChange(SettingsControl changed) {
  storeError_.clear();
  if (!ApplyDnsStep()) return;
  if (!ValidateChange(changed)) return;
  StoreAndClose();
}

void SettingsController::StoreAndClose() {
  // storing_ makes RunBlock record a failed write in storeError_. The window still closes
  // afterwards, so the message is the only trace of the failure.
  storing_ = true;
  RunBlock([this](Registry& r) { SaveHotkey(r); });
  // The session preferences below are set outside the blocks, so they follow the window even when
  // writing to the registry failed.
  session_.preferences.hotkeyClearsBrowser = state_.Checked(C::hotkeyClearBrowserCheck);
  RunBlock([this](Registry& r) { SaveAutoIpChange(r); });
  session_.preferences.autoIpChangeClearsBrowser = state_.Checked(C::autoIpChangeClearBrowserCheck);
  session_.preferences.minimizeOnConnect = state_.Checked(C::minimizeOnConnectCheck);
  session_.preferences.networkLock =
      state_.Checked(C::networkLockCheck) ? NetworkLock::On : NetworkLock::Off;
  RunBlock([this](Registry& r) { SaveRedial(r); });
  storing_ = false;
  CloseWindow();
}

void SettingsController::DiscardSettings() {
  CloseWindow();
}

// The DNS choice is applied before anything is checked; false ends the confirm (an empty custom
// text, after its warning).
bool SettingsController::ApplyDnsStep() {
  const DnsChoice choice = SelectedDnsChoice();
  const std::string custom = state_.Text(C::dnsCustomServersEdit);
  // An empty custom text stops the confirm before any DNS change is made.
  if (choice == DnsChoice::Custom && custom.empty()) {
    if (view_) view_->ShowMessage(MessageIcon::Warning, DnsEmptyWarning(session_.language));
    return false;
  }
  if (dns_) {
    // The VPN client address is asked for only when the choice sets servers; with no provider, the
    // empty string is passed.
    const bool needs_client_ip =
        choice != DnsChoice::KeepCurrent && choice != DnsChoice::RestoreLocal;
    const std::string client_ip = needs_client_ip && vpn_client_ip_ ? vpn_client_ip_() : "";
    ApplyDnsChoice(*dns_, choice, custom, client_ip);
    // The information message appears only when the DNS control reports a change; a view that is
    // not set gets no message.
    const std::string note = DnsChangeNote(session_.language, dns_->TakeChanges());
    if (view_ && !note.empty()) view_->ShowMessage(MessageIcon::Information, note);
  }
  return true;
}

// The checks run on the interval texts whether or not their features are on.
bool SettingsController::ValidateIntervals() {
  // The checks short-circuit, so only the first failing one warns and each confirm shows at most
  // one warning.
  return ValidateNotBothAutomatic() && ValidateAutoIpChangeInterval() && ValidateRedialInterval();
}

bool SettingsController::ValidateChange(SettingsControl changed) {
  switch (changed) {
    case C::autoIpChangeCheck:
      // Turning a feature off always passes. Turning it on checks the conflict and then its own
      // interval. Example: turning redial on while auto IP change is on warns and stops the
      // confirm.
      return !state_.Checked(C::autoIpChangeCheck) ||
             (ValidateNotBothAutomatic() && ValidateAutoIpChangeInterval());
    case C::autoIpChangeInterval:
      return ValidateAutoIpChangeInterval();
    case C::redialCheck:
      return !state_.Checked(C::redialCheck) ||
             (ValidateNotBothAutomatic() && ValidateRedialInterval());
    case C::redialInterval:
      return ValidateRedialInterval();
    default:
      return true;
  }
}

bool SettingsController::ValidateNotBothAutomatic() {
  if (state_.Checked(C::autoIpChangeCheck) && state_.Checked(C::redialCheck)) {
    Warn("Auto redial and Auto Change IP cannot simultaneously enabled",
         "自动换IP和自动重拨不能同时启用");
    return false;
  }
  return true;
}

bool SettingsController::ValidateAutoIpChangeInterval() {
  const std::string autoIpChangeInterval = state_.Text(C::autoIpChangeInterval);
  // The empty case is tested first so that it gets its own message instead of the whole-number
  // one.
  if (autoIpChangeInterval.empty()) {
    Warn("Interval can not be empty", "间隔时间不能为空");
    return false;
  }
  const auto acl_seconds = ExactIntervalSeconds(autoIpChangeInterval);
  if (!acl_seconds) {
    Warn("Interval must be a whole number of seconds", "间隔时间必须是整数秒");
    return false;
  }
  if (*acl_seconds < kMinAutoIpChangeSeconds) {
    Warn("Interval Time cannot be less than 30 seconds", "间隔时间不能小于30秒");
    return false;
  }
  return true;
}

bool SettingsController::ValidateRedialInterval() {
  const std::string redialInterval = state_.Text(C::redialInterval);
  if (redialInterval.empty()) {
    Warn("auto redial Interval can not be empty", "自动重拨间隔时间不能为空");
    return false;
  }
  const auto redial_seconds = ExactIntervalSeconds(redialInterval);
  if (!redial_seconds) {
    Warn("auto redial Interval must be a whole number of seconds", "自动重拨间隔时间必须是整数秒");
    return false;
  }
  if (*redial_seconds < kMinAutoRedialSeconds) {
    Warn("auto redial Interval Time cannot be less than 15 seconds",
         "自动重拨间隔时间不能小于15秒");
    return false;
  }
  return true;
}

void SettingsController::SaveHotkey(Registry& registry) {
  WriteFlag(registry, stored::hotkeyClearBrowserCheck, state_.Checked(C::hotkeyClearBrowserCheck));
  WriteFlag(registry, stored::hotkeyCheck, state_.Checked(C::hotkeyCheck));
  // A stored name outside the list stays as it was stored until the user picks a key.
  const bool picked = state_.ItemIndex(C::hotkeyChoice) >= 0;
  WriteText(registry, stored::hotkeyChoice,
            picked ? state_.Text(C::hotkeyChoice) : unlistedHotkeyName_);
  // The hot key is taken or released only after its values are written.
  ApplyHotkeyChoice();
}

void SettingsController::SaveAutoIpChange(Registry& registry) {
  // The minimize and lock flags are written in this block, so a failure here also leaves them
  // unstored.
  WriteFlag(registry, stored::minimizeOnConnectCheck, state_.Checked(C::minimizeOnConnectCheck));
  WriteFlag(registry, stored::networkLockCheck, state_.Checked(C::networkLockCheck));
  WriteFlag(registry, stored::autoIpChangeClearBrowserCheck,
            state_.Checked(C::autoIpChangeClearBrowserCheck));
  WriteFlag(registry, stored::autoIpChangeCheck, state_.Checked(C::autoIpChangeCheck));
  WriteText(registry, stored::autoIpChangeInterval, state_.Text(C::autoIpChangeInterval));
  session_.preferences.autoIpChangeOn = state_.Checked(C::autoIpChangeCheck);
  if (state_.Checked(C::autoIpChangeCheck))
    session_.preferences.autoIpChangeSeconds =
        ExactIntervalSeconds(state_.Text(C::autoIpChangeInterval));
}

void SettingsController::SaveRedial(Registry& registry) {
  WriteFlag(registry, stored::redialCheck, state_.Checked(C::redialCheck));
  WriteText(registry, stored::redialInterval, state_.Text(C::redialInterval));
  session_.preferences.autoRedialOn = state_.Checked(C::redialCheck);
  if (state_.Checked(C::redialCheck))
    session_.preferences.autoRedialSeconds = ExactIntervalSeconds(state_.Text(C::redialInterval));
}

// ---- Helpers ----------------------------------------------------------------------------------

void SettingsController::Warn(std::string_view english, std::string_view chinese) {
  // With no view set, as happens when the change comes from the command line, the warning is
  // dropped, but the caller still gets false.
  if (view_)
    view_->ShowMessage(MessageIcon::Warning, PickText(session_.language, english, chinese));
}

void SettingsController::CloseWindow() {
  if (view_) view_->Close();
}

// The key list holds the nine names only: any other stored name leaves no key chosen (and is
// kept to be stored back).
void SettingsController::SelectHotkeyName(const std::string& name) {
  // Example: "F9" selects index 3 and clears unlistedHotkeyName_; "F5" leaves the index at -1 and
  // keeps "F5" for SaveHotkey to write back.
  int index = -1;
  for (std::size_t i = 0; i < kHotkeyNames.size(); ++i)
    if (name == kHotkeyNames[i]) index = static_cast<int>(i);
  unlistedHotkeyName_ = index < 0 ? name : std::string();
  state_.SetItemIndex(C::hotkeyChoice, index);
}

void LoadPreferencesAtStartup(Session& session, SettingsStore& store, HotkeyBinding& hotkey) {
  // Only the constructor is needed: it loads the stored preferences into the session and takes or
  // releases the hot key, and the object is discarded right away.
  SettingsController loaded(session, store, hotkey);
}

}  // namespace tarvo
