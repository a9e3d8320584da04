#pragma once
// The controls of the settings window ("高级设置"), by the names the rest of the code uses.
namespace tarvo {

// clang-format off
enum class SettingsControl {
  window,  // the window itself: caption

  // IP-change hot key.
  hotkeyGroup, hotkeyCheck, hotkeyChoice, hotkeyClearBrowserCheck,
  hotkeyUnavailableLabel,  // shown instead of the key choice when the desktop has no global hot keys

  // Automatic IP change.
  autoIpChangeGroup, autoIpChangeCheck, autoIpChangeIntervalLabel, autoIpChangeInterval, autoIpChangeIntervalUnit, autoIpChangeClearBrowserCheck,

  // Automatic redial.
  redialGroup, redialCheck, redialIntervalLabel, redialInterval, redialIntervalUnit,

  // Other settings.
  otherGroup, networkLockCheck, minimizeOnConnectCheck,

  // DNS: the seven choices top to bottom, and the custom servers beside the last.
  dnsGroup, dnsKeepRadio, dnsLocalDefaultRadio, dnsPodRadio, dnsAliRadio, dnsOpenDnsRadio, dnsSafeRadio, dnsCustomRadio, dnsCustomServersEdit,

  okButton, cancelButton,

  kCount
};
// clang-format on

}  // namespace tarvo
