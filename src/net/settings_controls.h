#pragma once
// The controls of the settings window ("高级设置"), by the names the rest of the code uses.
namespace tarvo {

// clang-format off
enum class SettingsControl {
  window,  // the window itself: caption

  // IP-change hot key.
  hotkeygroup, shortcutkeycheck, shortcutname, shortcutdelcheck,
  hotkeyunavailable,  // shown instead of the key choice when the desktop has no global hot keys

  // Automatic IP change.
  aclgroup, aclcheck, acltimelabel, acltime, acltimeunit, acldelcheck,

  // Automatic redial.
  redialgroup, redialcheck, redialtimelabel, redialtime, redialtimeunit,

  // Other settings.
  othergroup, stoplocalcheck, taskmincheck,

  // DNS: the seven choices top to bottom, and the custom servers beside the last.
  dnsgroup, dnsradio1, dnsradio2, dnsradio3, dnsradio4, dnsradio5, dnsradio6, dnsradio7, dnsiptxt,

  okButton, cancelButton,

  kCount
};
// clang-format on

}  // namespace tarvo
